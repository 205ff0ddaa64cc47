#ifndef WAYFIX_FRAMEWORKEXPORTS_H
#define WAYFIX_FRAMEWORKEXPORTS_H

// Inside the library only: what the other bridge files need of the exported
// interface's process-wide objects.

namespace tarvo {

class LocalizationFramework;

// The one engine, or null between finalize and the next initialize.
LocalizationFramework* ExportedFramework();

} // namespace tarvo

#endif
