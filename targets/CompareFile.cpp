#include "targets/CompareFile.h"

#include <new>

#include "core/StringTable.h"
#include "platform/Files.h"
#include "targets/ImageFiles.h"

namespace trelvik {

CompareFile ReadCompareFile(const std::wstring& path) {
    CompareFile file;
    file.path = path;
    // The problem is still NoFile from its initialiser, here and when the search below finds
    // nothing.
    if (file.path.empty()) {
        return file;
    }
    MakeAbsolutePath(file.path);
    if (!ResolveExistingFile(file.path)) {
        return file;
    }
    // Measured before anything is read: a huge file is not an image and is never read whole.
    const uint64_t length = platform::FileLength(file.path);
    if (length > kLargestImageFile) {
        file.problem = ImageFileProblem::TooLarge;
        return file;
    }
    if (length == 0) {
        file.problem = ImageFileProblem::Empty;
        return file;
    }
    // Running out of memory becomes an ordinary load problem instead of an exception for the
    // caller.
    try {
        file.bytes.resize(static_cast<size_t>(length));
    } catch (const std::bad_alloc&) {
        file.problem = ImageFileProblem::Unreadable;
        return file;
    }
    if (!ReadImageFile(file.path, file.bytes)) {
        // Bytes that were never read are not compared with anything.
        file.bytes.clear();
        file.problem = ImageFileProblem::Unreadable;
        return file;
    }
    file.problem = ImageFileProblem::None;
    return file;
}

}  // namespace trelvik
