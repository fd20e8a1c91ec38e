// Standard input, output and error as a program may be started without
// them (`kravit 2>&-`): a descriptor left closed would be the next one
// opened, the display's connection say, and a warning meant for standard
// error would be written into it.
#pragma once

namespace console::host {

// Opens each of descriptors 0, 1 and 2 that is closed on /dev/null (0 for
// reading, 1 and 2 for writing), so that nothing else is given them. First
// thing in a program, before anything opens a descriptor; one that cannot
// be opened is left closed.
void open_standard_descriptors();

}  // namespace console::host
