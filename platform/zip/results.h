#pragma once
// Result codes of the zip component's compress and extract calls. 0 and 40 are success; every
// failure is one of the codes below, so a caller can show its own text for each.
namespace plat::zip {

enum Result : int {
    Success = 0,
    SuccessWithWarnings = 40,
    NoZipFile = 100,       // the archive (or the disk the set needs) is not there
    CorruptZip = 110,      // not a zip archive, or an entry fails its CRC or size check
    NothingToDo = 140,     // no file matched any entry of the list
    InUse = 180,           // another call of the component is running
    Aborted = 190,         // the abort flag stopped the call
    NoDisk = 280,          // the drive holds no medium
    CannotCreate = 310,    // the archive or an extracted file cannot be created or written
    FilesSkipped = 400,    // a file that exists could not be taken and the call went on without it
};

inline bool succeeded(int code) { return code == Success || code == SuccessWithWarnings; }

} // namespace plat::zip
