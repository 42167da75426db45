// The configuration's write-back at exit, which knows of the production log: a counter's
// "Next Serial" that another program moved on meanwhile is kept, never written back smaller.
#pragma once

namespace trelvik {

// Writes the configuration back to its file and destroys the object. A file that cannot be
// written is left as it is.
void SaveConfiguration();

}  // namespace trelvik
