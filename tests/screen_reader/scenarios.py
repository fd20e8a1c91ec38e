"""The game heard through a real screen reader: Orca, speaking through
speech-dispatcher into a transcript (session.py), with the game in its
SDL window and the site in Chromium, keys typed with xdotool as a player
would. Each scenario runs in a session of its own and checks what the
transcript holds, in order. TAP on standard output.

  python3 scenarios.py --bin DIR --data DIR [--site DIR] [--print] [NAME ...]

--print shows each scenario's transcript, seconds from Orca's first words.
--game-speech starts the game with --speech (for checking the harness
where the game does not yet notice Orca by itself). NAMEs choose
scenarios by a part of their names.
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import time
import traceback
import unicodedata
from pathlib import Path

from session import NotReady, Session, wait_until

# A step's lines within this long; the game answers in milliseconds and
# Orca in a fraction of a second, a loaded machine in a few.
HEARD_WITHIN = 10.0

MENU = ["Программа KRAVIT приветствует вас.", "Правила", "Игра", "Добавить город", "Выход",
        "Правила, 1 из 4"]
GAME_START = ["KRAVIT", "Москва", "Вам на «А»"]
GAVE_UP = ["Компьютер выиграл!!!!!", "Вы сдались. Нажмите любую клавишу, чтобы вернуться в меню."]
FAREWELL = ["До свидания!"]

# Orca echoes each key the player presses in the browser by its name
# ("return", "space", "F2", a letter of the first keyboard group): none
# of them is the game's.
KEY_ECHO = re.compile(r"^([a-z]+|F[0-9]+)$")


class Failure(Exception):
    pass


def handed_on(city):
    """The letter a city hands on: its last, passing over ё, ъ, ы and ь."""
    letters = city.lower().rstrip("ёъыь")
    return letters[-1] if letters else ""


def heard(lines):
    """Lines as a listener tells them apart: in one text, the full stops
    that end sentences and the characters of no sound (the page's mark of
    a repeat, a zero-width space) left out, so that lines said one by one
    and the same lines said as one message read the same."""
    text = " ".join(line.strip() for line in lines)
    text = "".join(c for c in text if unicodedata.category(c) != "Cf")
    return re.sub(r"\.(?=\s|$)", "", text)


def wrong_word(letter):
    """A word on another letter than `letter`: refused whatever the lists hold."""
    return "ббб" if letter == "а" else "ааа"


class Scenario:
    """One session's run: its keys, its transcript and the checks on it."""

    def __init__(self, session, args):
        self.s = session
        self.args = args
        self.mark = 0  # where the step being checked began in the transcript
        self.failures = []  # of the steps run with also()
        self.typing_heard = False

    def also(self, step, *arguments):
        """Runs a step whose failure leaves the next ones worth checking:
        its failure is kept for the scenario's end."""
        try:
            return step(*arguments)
        except Failure as e:
            self.failures.append(str(e))

    def xdotool(self, *words):
        subprocess.run(["xdotool", *words], env=self.s.env, check=True,
                       stdout=subprocess.DEVNULL)

    # A key: a step, whose lines are those heard after it.
    def key(self, name):
        self.mark = len(self.s.heard())
        self.xdotool("key", name)

    # Typed letter by letter, a step of its own: the window says each
    # letter as it is typed (typing_heard); in the page Orca echoes the
    # keys itself.
    def type(self, text):
        self.mark = len(self.s.heard())
        self.xdotool("type", "--delay", "40", text)
        if self.typing_heard:
            self.hear(list(text))
        else:
            self.quiet()

    # The lines heard since the step began, Orca's echo of keys left out
    # when `echo` is false.
    def since(self, echo=False):
        lines = self.s.texts()[self.mark:]
        return [l for l in lines if echo or not KEY_ECHO.match(l.strip())]

    def hear(self, wanted, exactly=True, within=HEARD_WITHIN):
        """Waits until the step's speech holds the lines `wanted`, in
        order; with `exactly`, nothing else of the game's may come before,
        between or after them within the step. Lines are compared as
        heard(): one message may carry several."""
        want = heard(wanted)

        def got():
            now = heard(self.since())
            if want in now:
                return True
            # Every line there but not in that order: no use waiting once
            # the speech is quiet.
            if all(heard([w]) in now for w in wanted):
                self.quiet()
                now = heard(self.since())
                return True if want in now else "out of order"
            return None

        try:
            if wait_until(got, "the lines wanted", within) != True:
                raise NotReady("out of order")
        except NotReady:
            raise Failure(f"wanted, in order: {wanted}\nheard: {self.since(echo=True)}")
        if exactly:
            # A moment for anything more the step makes the game say: the
            # end of the burst, once the speech has been quiet a while.
            self.quiet()
            if heard(self.since()) != want:
                raise Failure(f"wanted exactly: {wanted}\nheard: {self.since(echo=True)}")

    def quiet(self, for_seconds=0.5):
        """Until nothing new has been heard for `for_seconds`: the end of a
        burst of speech, never a wait for readiness."""
        count, since = len(self.s.heard()), time.monotonic()
        give_up = since + HEARD_WITHIN
        while time.monotonic() - since < for_seconds and time.monotonic() < give_up:
            time.sleep(0.05)
            n = len(self.s.heard())
            if n != count:
                count, since = n, time.monotonic()

    # A turn: the player's city, then the computer's on the letter it
    # hands on and the letter the computer's hands on asked, nothing else.
    def play_turn(self, city="абакан"):
        self.type(city)
        self.key("Return")
        turn = re.compile(r"(?P<answer>[^«»]+?) Вам на «(?P<letter>.)»")

        def answered():
            return turn.fullmatch(heard(self.since()))

        try:
            wait_until(answered, "the computer's city and the letter", HEARD_WITHIN)
        except NotReady:
            raise Failure(f"after {city}, no city and letter heard: {self.since(echo=True)}")
        self.quiet()
        m = answered()
        if not m:
            raise Failure(f"after {city}, more than a city and a letter: {self.since(echo=True)}")
        answer, letter = m["answer"], m["letter"].lower()
        if answer[:1].lower() != handed_on(city) or letter != handed_on(answer):
            raise Failure(f"after {city}, the computer said {answer!r} and asked «{letter}»")
        return letter

    def refuse(self, letter):
        word = wrong_word(letter)
        refusal = f"Не та буква. Вам на «{letter.upper()}»"
        self.type(word)
        self.key("Return")
        self.hear([refusal])
        return word, refusal


# -- the game in its window --------------------------------------------------

def start_game(sc, extra=()):
    """The game in a folder with the city lists and its speech helper
    where the build has one, but no title program (so the menu comes at
    once); its window found and focused."""
    folder = sc.s.root / "game"
    folder.mkdir()
    for program in ("kravit", "kravit-speech"):
        if (sc.args.bin / program).exists():
            shutil.copy(sc.args.bin / program, folder / program)
    for f in sc.args.data.glob("*.dat"):
        shutil.copy(f, folder / f.name)
    env = dict(sc.s.env, KRAVIT_HOST="window", SDL_AUDIODRIVER="dummy")
    arguments = ["--speech"] if sc.args.game_speech else []
    game = sc.s.spawn("kravit", [str(folder / "kravit"), *arguments, *extra], env=env,
                      cwd=folder)

    def window():
        out = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(game.pid),
                              "--class", "kravit"], env=sc.s.env, capture_output=True,
                             text=True).stdout.split()
        if game.poll() is not None:
            raise Failure("the game ended: " + sc.s.log("kravit").read_text(errors="replace"))
        return out[0] if out else None

    sc.window = wait_until(window, "the game's window")
    sc.xdotool("windowactivate", "--sync", sc.window)
    return game


def window_orca_then_game(sc):
    """Orca started by hand, then the game: its menu, Down, a turn, a
    refusal and F2's repeat of it, F10 and Enter giving up, the ending,
    and the menu again, each heard as the game says it and nothing else."""
    sc.typing_heard = True
    sc.s.start_orca()
    sc.mark = len(sc.s.heard())
    start_game(sc)
    sc.hear(MENU)
    sc.key("Down")
    sc.hear(["Игра, 2 из 4"])
    sc.key("Return")
    sc.hear(GAME_START)
    letter = sc.play_turn()
    _, refusal = sc.refuse(letter)
    sc.key("F2")
    sc.hear([refusal])
    sc.key("F10")
    sc.hear(["Сдаться? Игра закончится после Enter."])
    sc.key("Return")
    sc.hear(GAVE_UP)
    sc.key("space")
    sc.hear(MENU)
    leave(sc)


# From the menu's first item down to "Выход", and out: the farewell heard
# over the tune (and in the page, once the game has ended, the page's own
# line).
def leave(sc, then=()):
    for item in ("Игра, 2 из 4", "Добавить город, 3 из 4", "Выход, 4 из 4"):
        sc.key("Down")
        sc.also(sc.hear, [item])
    sc.key("Return")
    sc.also(sc.hear, [*FAREWELL, *then])


def window_game_then_orca(sc):
    """A game already in its window, silent, when Orca starts: the game's
    words come once Orca runs, and from then on the box's moves are
    heard."""
    start_game(sc)
    if sc.s.heard() and not sc.args.game_speech:
        raise Failure(f"heard with no screen reader running: {sc.s.texts()}")
    sc.s.start_orca()
    try:
        wait_until(lambda: any(language == "ru" for _, language, _ in sc.s.heard()),
                   "the game's first words", HEARD_WITHIN)
    except NotReady:
        raise Failure(f"the game said nothing once Orca ran: {sc.s.texts()}")
    sc.quiet()
    sc.key("Down")
    sc.hear(["Игра, 2 из 4"])


# -- the site in Chromium ------------------------------------------------------

def serve(sc):
    server = sc.s.spawn("http", ["python3", "-u", "-c", SERVER, str(sc.args.site)])
    port = wait_until(lambda: re.search(r"port (\d+)", sc.s.log("http").read_text()), "the server")
    return int(port.group(1))


# Python's file server on a free loopback port, which it names.
SERVER = """
import functools, http.server, sys
server = http.server.ThreadingHTTPServer(('127.0.0.1', 0),
    functools.partial(http.server.SimpleHTTPRequestHandler, directory=sys.argv[1]))
print('port', server.server_address[1], flush=True)
server.serve_forever()
"""


def chromium():
    for name in ("chromium", "chromium-browser", "google-chrome"):
        if shutil.which(name):
            return name
    return None


def open_page(sc):
    """Orca, then the page in Chromium, not headless, its renderer's
    accessibility on for Orca to read through AT-SPI; the title's clock
    fast (?timescale=8). Waits for the title's line heard."""
    sc.s.start_orca()
    port = serve(sc)
    url = f"http://127.0.0.1:{port}/index.html?timescale=8"
    argv = [chromium(), f"--user-data-dir={sc.s.root / 'chromium'}", "--no-first-run",
            "--no-default-browser-check", "--disable-gpu", "--force-renderer-accessibility",
            "--disable-background-networking", "--disable-component-update", "--disable-sync",
            "--password-store=basic", "--disable-background-timer-throttling",
            "--disable-renderer-backgrounding", f"--app={url}"]
    if os.getuid() == 0:
        argv.append("--no-sandbox")
    browser = sc.s.spawn("chromium", argv)
    sc.mark = len(sc.s.heard())

    def window():
        if browser.poll() is not None:
            raise Failure("Chromium ended: " + sc.s.log("chromium").read_text(errors="replace"))
        out = subprocess.run(["xdotool", "search", "--onlyvisible", "--class", "chromium"],
                             env=sc.s.env, capture_output=True, text=True).stdout.split()
        return out[-1] if out else None

    # The keys go to the window that has the focus: the page's.
    sc.xdotool("windowactivate", "--sync", wait_until(window, "Chromium's window"))
    sc.hear(["Кравит. Нажмите любую клавишу, чтобы пропустить заставку."], exactly=False,
            within=60.0)


def page_menu_and_turn(sc):
    """A whole game: the menu's burst in screen order, Down, the game's
    start, a turn, F10 and Enter giving up, the ending, the menu again
    and "Выход"."""
    open_page(sc)
    # Each step checked, and the next taken whatever the last one heard:
    # the keys lead to the same screens.
    sc.key("space")
    sc.also(sc.hear, MENU)
    sc.key("Down")
    sc.also(sc.hear, ["Игра, 2 из 4"])
    sc.key("Return")
    sc.also(sc.hear, GAME_START)
    sc.quiet()
    sc.also(sc.play_turn)
    sc.key("F10")
    sc.also(sc.hear, ["Сдаться? Игра закончится после Enter."])
    sc.key("Return")
    sc.also(sc.hear, GAVE_UP)
    sc.key("space")
    sc.also(sc.hear, MENU)
    leave(sc, ["Игра окончена. Обновите страницу, чтобы сыграть снова."])


def page_repeats(sc):
    """The same refusal twice is heard twice; F2 twice repeats it twice;
    F4 twice tells where the player is twice."""
    open_page(sc)
    # To the game whatever the order the menu is read in: the other
    # scenario checks that.
    sc.key("space")
    sc.hear(["Правила, 1 из 4"], exactly=False)
    sc.quiet()
    sc.key("Down")
    sc.hear(["Игра, 2 из 4"], exactly=False)
    sc.key("Return")
    sc.hear(["Вам на «А»"], exactly=False)
    sc.quiet()
    letter = sc.play_turn()
    word, refusal = sc.refuse(letter)
    state = f"Вам на «{letter.upper()}». Вы назвали 1 город, компьютер 2 города. Ваш ход."

    def again(press, line, what):
        press()
        try:
            sc.hear([line])
        except Failure as e:
            raise Failure(f"{what}: {e}")

    sc.also(again, lambda: (sc.type(word), sc.key("Return")), refusal,
            "the same refusal a second time")
    for n in (1, 2):
        sc.also(again, lambda: sc.key("F2"), refusal, f"F2, {n}")
    for n in (1, 2):
        sc.also(again, lambda: sc.key("F4"), state, f"F4, {n}")


SCENARIOS = [
    ("window: Orca first, then the game: menu, turn, refusal, F2, giving up, the farewell",
     window_orca_then_game, "window"),
    ("window: a game started before Orca is heard once Orca comes", window_game_then_orca,
     "window"),
    ("page: a whole game, the menu's burst in screen order, giving up, the farewell",
     page_menu_and_turn, "page"),
    ("page: a repeated refusal heard twice, F2 and F4 twice each", page_repeats, "page"),
]

NEEDED = {
    "window": ["Xvfb", "dbus-daemon", "speech-dispatcher", "orca", "openbox", "xdotool",
               "setxkbmap"],
}
NEEDED["page"] = NEEDED["window"]


def missing(kind, args):
    gone = [c for c in NEEDED[kind] if not shutil.which(c)]
    if not Path("/usr/lib/speech-dispatcher-modules/sd_generic").exists():
        gone.append("sd_generic (speech-dispatcher)")
    if kind == "window" and not (args.bin / "kravit").exists():
        gone.append(f"{args.bin}/kravit")
    if kind == "page":
        if not chromium():
            gone.append("chromium")
        if not args.site or not (args.site / "index.html").exists():
            gone.append(f"the site ({args.site}/index.html)")
    return gone


def print_transcript(title, session):
    heard = session.heard()
    print(f"# transcript: {title}")
    start = heard[0][0] if heard else 0
    for when, language, text in heard:
        # A character of no sound (the page's mark of a repeat) shown.
        shown = "".join(f"<U+{ord(c):04X}>" if unicodedata.category(c) == "Cf" else c
                        for c in text)
        print(f"#   {when - start:7.2f}  {language}  {shown}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin", type=Path, required=True)
    parser.add_argument("--data", type=Path, required=True)
    parser.add_argument("--site", type=Path)
    parser.add_argument("--print", action="store_true")
    parser.add_argument("--game-speech", action="store_true")
    parser.add_argument("--keep", action="store_true", help="keep each session's folder")
    parser.add_argument("names", nargs="*")
    args = parser.parse_args()
    chosen = [s for s in SCENARIOS if not args.names or any(n in s[0] for n in args.names)]
    print("TAP version 13")
    print(f"1..{len(chosen)}")
    passed = failed = skipped = 0
    for number, (title, run, kind) in enumerate(chosen, 1):
        gone = missing(kind, args)
        if gone:
            print(f"ok {number} - {title} # SKIP missing: {', '.join(gone)}")
            skipped += 1
            continue
        started = time.monotonic()
        session = Session()
        error = None
        try:
            session.start()
            # Cyrillic on the keyboard's second group, as a Russian
            # player's keyboard has it: xdotool types it by its own keys.
            subprocess.run(["setxkbmap", "-layout", "us,ru"], env=session.env, check=True)
            scenario = Scenario(session, args)
            run(scenario)
            if scenario.failures:
                raise Failure("\n".join(scenario.failures))
        except Failure as e:
            error = str(e)
        except NotReady as e:
            error = f"not ready: {e}"
        except Exception:
            error = traceback.format_exc()
        finally:
            session.close()
        seconds = time.monotonic() - started
        if error is None:
            print(f"ok {number} - {title} ({seconds:.1f} s)")
            passed += 1
        else:
            print(f"not ok {number} - {title} ({seconds:.1f} s)")
            for line in error.splitlines():
                print(f"#   {line}")
            print(f"#   the session's files: {session.root}")
            failed += 1
        if args.print or error is not None:
            print_transcript(title, session)
        if error is None and not args.keep:
            shutil.rmtree(session.root, ignore_errors=True)
    print(f"# pass {passed}")
    print(f"# fail {failed}")
    print(f"# skipped {skipped}")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
