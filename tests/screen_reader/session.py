"""A desktop session of its own for a real screen reader: an X server
(Xvfb, on a display it picks itself), a session bus, a window manager
(openbox), speech-dispatcher whose only voice writes what it is asked to
say to a transcript, and Orca, configured in the session's own home.

Every wait is for an event (a line in a file, a socket, a process's word)
with a generous deadline; nothing sleeps a fixed time to be ready.
"""

import os
import signal
import subprocess
import tempfile
import time
from pathlib import Path

# Long enough for a loaded machine; a quiet one takes a second or two.
READY_WITHIN = 60.0

# The output module's one command: the time, the language asked for and
# the text, one line each, appended. The module's command line has the
# text in single quotes, and the module writes each quote in the text as
# '\'' there, so that any text reaches the script as it was said.
SAY_SCRIPT = """#!/bin/sh
# A line of text to the transcript; new lines in the text become spaces
# so that each message is one line.
printf '%s\\t%s\\t%s\\n' "$(date +%s.%N)" "$1" "$(printf '%s' "$2" | tr '\\n' ' ')" >>"$0.transcript"
"""

SPEECHD_CONF = """# Only the transcript, for every language, whoever asks.
AddModule "transcript" "sd_generic" "transcript.conf"
DefaultModule transcript
LanguageDefaultModule "ru" "transcript"
LanguageDefaultModule "en" "transcript"
# No sound device: ALSA's null one.
AudioOutputMethod "alsa"
AudioALSADevice "null"
"""

# GenericLanguage's third field is the text's encoding: UTF-8 for both, so
# that Russian reaches the command as it was sent.
MODULE_CONF = """GenericExecuteSynth "{say} '$LANGUAGE' '$DATA'"
# A message whole: the module cuts one at each delimiter that a blank
# follows, "." by default; the only one here is a control character no
# text has.
GenericDelimiters "\x01"
GenericMaxChunkLength 100000
GenericLanguage "ru" "ru" "utf-8"
GenericLanguage "en" "en" "utf-8"
AddVoice "ru" "MALE1" "ru"
AddVoice "en" "MALE1" "en"
DefaultVoice "en"
"""

# Orca's own settings, as its preferences dialog writes them, but only the
# keys that matter here: speech on, through speech-dispatcher, no braille
# display to look for, no sounds.
ORCA_SETTINGS = """{
  "general": {
    "enableSpeech": true,
    "speechServerFactory": "orca.speechdispatcherfactory",
    "enableBraille": false,
    "enableSound": false,
    "firstStart": false
  },
  "keybindings": {},
  "pronunciations": {},
  "profiles": {
    "default": {"profile": ["Default", "default"]}
  }
}
"""


# What Orca says once it has started.
ORCA_STARTED = "Screen reader on."


class NotReady(Exception):
    pass


def wait_until(check, what, within=READY_WITHIN, every=0.05):
    """Calls check() until it gives something true, and gives that; raises
    NotReady naming `what` when `within` seconds have passed."""
    give_up = time.monotonic() + within
    while True:
        value = check()
        if value:
            return value
        if time.monotonic() > give_up:
            raise NotReady(f"{what}: not within {within:.0f} s")
        time.sleep(every)


def clean_environment():
    """The caller's environment without anything that names its own
    desktop, bus, speech or home; the system's programs first on PATH."""
    dropped = ("XDG_", "DBUS_", "SPEECHD_", "KRAVIT_", "SDL_", "AT_SPI", "GTK_", "QT_",
               "WAYLAND_", "LD_LIBRARY_PATH", "DISPLAY", "XAUTHORITY", "HOME", "LANG",
               "LC_", "LANGUAGE", "NO_AT_BRIDGE", "ACCESSIBILITY_ENABLED", "GSETTINGS_",
               "PYTHON")
    env = {k: v for k, v in os.environ.items() if not k.startswith(dropped)}
    path = [p for p in os.environ.get("PATH", "").split(":") if p and "pyenv" not in p]
    env["PATH"] = ":".join(["/usr/bin", "/bin"] + path)
    return env


class Session:
    def __init__(self, root=None):
        self.root = Path(root or tempfile.mkdtemp(prefix="kravit-screen-reader-"))
        self.processes = []  # (name, Popen), in the order started
        self.env = clean_environment()
        self.transcript = self.root / "say.transcript"
        self.orca = None

    # The log of a process started here.
    def log(self, name):
        return self.root / f"{name}.log"

    def spawn(self, name, argv, env=None, **kwargs):
        out = open(self.log(name), "ab")
        p = subprocess.Popen(argv, env=env or self.env, stdin=subprocess.DEVNULL, stdout=out,
                             stderr=subprocess.STDOUT, start_new_session=True, **kwargs)
        out.close()
        self.processes.append((name, p))
        return p

    def start(self):
        try:
            self._start()
        except BaseException:
            self.close()
            raise
        return self

    def _start(self):
        home = self.root / "home"
        runtime = self.root / "runtime"
        for d in (home, runtime):
            d.mkdir(parents=True, exist_ok=True)
        runtime.chmod(0o700)
        self.env.update({
            "HOME": str(home),
            "XDG_RUNTIME_DIR": str(runtime),
            "XDG_CONFIG_HOME": str(home / ".config"),
            "XDG_DATA_HOME": str(home / ".local" / "share"),
            "XDG_CACHE_HOME": str(home / ".cache"),
            "XDG_STATE_HOME": str(home / ".local" / "state"),
            "LANG": "C.UTF-8",
            # Settings in memory: nothing of the machine's dconf is read or written.
            "GSETTINGS_BACKEND": "memory",
        })
        self._start_display()
        self._write_speech_configuration()
        self._start_bus()
        self._start_speech_dispatcher()
        self._start_window_manager()

    def _start_display(self):
        # Xvfb names the display it took on the pipe once it listens: never
        # one another run took.
        read, write = os.pipe()
        self.spawn("xvfb", ["Xvfb", "-displayfd", str(write), "-screen", "0", "1280x1024x24",
                            "-nolisten", "tcp", "-noreset"], pass_fds=(write,))
        os.close(write)
        number = b""
        give_up = time.monotonic() + READY_WITHIN
        with os.fdopen(read, "rb") as pipe:
            while not number.endswith(b"\n") and time.monotonic() < give_up:
                chunk = pipe.read(1)
                if not chunk:
                    break
                number += chunk
        if not number.strip().isdigit():
            raise NotReady(f"Xvfb named no display: {self.log('xvfb').read_text(errors='replace')}")
        self.env["DISPLAY"] = ":" + number.strip().decode()

    def _write_speech_configuration(self):
        # speech-dispatcher's own configuration where it looks first, so that
        # a client that starts it (libspeechd's autospawn) gets this one too.
        conf = Path(self.env["XDG_CONFIG_HOME"]) / "speech-dispatcher"
        (conf / "modules").mkdir(parents=True, exist_ok=True)
        say = self.root / "say"
        say.write_text(SAY_SCRIPT)
        say.chmod(0o755)
        (conf / "speechd.conf").write_text(SPEECHD_CONF)
        (conf / "modules" / "transcript.conf").write_text(MODULE_CONF.format(say=say))
        self.speechd_conf = conf
        orca = Path(self.env["XDG_DATA_HOME"]) / "orca"
        orca.mkdir(parents=True, exist_ok=True)
        (orca / "user-settings.conf").write_text(ORCA_SETTINGS)

    # The bus says its address once it listens; the accessibility bus's
    # launcher is one of its services, started when Orca asks for it.
    def _start_bus(self):
        read, write = os.pipe()
        self.spawn("dbus", ["dbus-daemon", "--session", "--nofork", "--nosyslog",
                            f"--address=unix:path={self.root / 'runtime' / 'bus'}",
                            f"--print-address={write}"], pass_fds=(write,))
        os.close(write)
        with os.fdopen(read, "rb") as pipe:
            address = pipe.readline().decode().strip()
        if not address:
            raise NotReady(f"the session bus gave no address: {self.log('dbus').read_text()}")
        self.env["DBUS_SESSION_BUS_ADDRESS"] = address

    def _start_speech_dispatcher(self):
        socket = Path(self.env["XDG_RUNTIME_DIR"]) / "speech-dispatcher" / "speechd.sock"
        # The clients (libspeechd, Orca's speechd module) find it at its
        # default socket; it never ends for want of clients.
        self.spawn("speech-dispatcher", ["speech-dispatcher", "--run-single", "--timeout", "0",
                                         "--config-dir", str(self.speechd_conf),
                                         "--communication-method", "unix_socket",
                                         "--socket-path", str(socket)])
        wait_until(lambda: socket.is_socket() or self._ended("speech-dispatcher"),
                   "speech-dispatcher's socket")
        if self._ended("speech-dispatcher"):
            raise NotReady("speech-dispatcher ended: " + self.log("speech-dispatcher").read_text())

    def _start_window_manager(self):
        ready = self.root / "wm.ready"
        self.spawn("openbox", ["openbox", "--startup", f"touch {ready}"])
        wait_until(lambda: ready.exists() or self._ended("openbox"), "openbox")
        if self._ended("openbox"):
            raise NotReady("openbox ended: " + self.log("openbox").read_text())

    def _ended(self, name):
        return any(n == name and p.poll() is not None for n, p in self.processes)

    # What was said so far: (seconds since the epoch, language, text).
    def heard(self):
        try:
            raw = self.transcript.read_bytes().decode("utf-8")
        except FileNotFoundError:
            return []
        lines = []
        for line in raw.split("\n")[:-1]:  # a line not ended yet is not whole
            when, language, text = line.split("\t", 2)
            lines.append((float(when), language, text))
        return lines

    def texts(self):
        return [text for _, _, text in self.heard()]

    def start_orca(self, within=READY_WITHIN):
        """Starts Orca as a player would by hand and waits for its first
        words, which say that its speech works (in English: the session's
        locale is C.UTF-8); a game that hears of Orca may speak before
        them."""
        before = len(self.heard())
        # Orca refuses to start where another of this user's runs (it asks
        # pgrep, machine-wide), and --replace would kill those: in a
        # process namespace of its own it sees none but itself, and the
        # machine's or another session's Orca is left alone. Its bus and X
        # connections are sockets, which the namespace does not change.
        alone = ["unshare", "--pid", "--kill-child", "--mount-proc"]
        if os.getuid() != 0:
            alone.insert(1, "--map-current-user")
        self.orca = self.spawn("orca", [*alone, "orca", "--debug-file",
                                        str(self.root / "orca.debug")])
        wait_until(lambda: ORCA_STARTED in self.texts()[before:] or self.orca.poll() is not None,
                   "Orca's first words", within)
        if self.orca.poll() is not None:
            raise NotReady("Orca ended: " + self.log("orca").read_text(errors="replace"))
        return self.heard()[before:]

    def close(self):
        for name, p in reversed(self.processes):
            if p.poll() is None:
                try:
                    os.killpg(p.pid, signal.SIGTERM)
                except ProcessLookupError:
                    pass
        for name, p in reversed(self.processes):
            try:
                p.wait(timeout=10)
            except subprocess.TimeoutExpired:
                os.killpg(p.pid, signal.SIGKILL)
                p.wait()
        self.processes = []

    def __enter__(self):
        return self.start()

    def __exit__(self, *exc):
        self.close()
