#pragma once
// What a staged file and the sweep share: who this process is (the owner part of an unfinished
// file's name) and where a folder's staging folder lies.
#include <QByteArray>
#include <sys/types.h>

namespace plat::staging {

struct Identity {
    QByteArray host, boot;
    pid_t pid = 0;
    QByteArray start;
    QByteArray prefix;   // "lum~host~boot~pid~start~"
};

// This process (its fields are read again after a fork).
const Identity& self();
// A new unfinished file's own part of its name, after self().prefix.
QByteArray randomPart();
QByteArray readSmallFile(const char* path);

QByteArray folderOf(const QByteArray& path);
QByteArray stagingOf(const QByteArray& folder);

// The first time this process works in a folder, its staging folder is swept.
void sweepOnce(const QByteArray& folder);

} // namespace plat::staging
