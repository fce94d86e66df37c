#pragma once
// What an interrupt (Ctrl+C, kill, a closed terminal or console) leaves behind: no temporary file,
// the texts already finished, a line saying how far the batch got; then the process ends as the
// signal would have ended it (on Windows with STATUS_CONTROL_C_EXIT).

#include <cstddef>
#include <filesystem>
#include <functional>

namespace ty::tool {

// From now until the process ends, an interrupt stops it cleanly; `pictures` is the batch's size
// for the closing line. Signals that were ignored when the tool started (nohup) stay ignored.
void StopCleanlyOnInterrupt(size_t pictures);

// One more picture is done (converted or refused).
void CountPictureDone();

// Runs `create`, which makes the temporary file `name` and returns whether it did, so that an
// interrupt comes either before the file exists or after it is known, and then removes it.
bool CreateTemporaryFile(const std::filesystem::path& name, const std::function<bool()>& create);

// Runs `putInPlace`, which gives the temporary file `name` its final name and returns whether it
// did; then an interrupt has nothing left to remove.
bool FinishTemporaryFile(const std::filesystem::path& name, const std::function<bool()>& putInPlace);

// Removes the temporary file `name` that is not needed any more.
void RemoveTemporaryFile(const std::filesystem::path& name);

}  // namespace ty::tool
