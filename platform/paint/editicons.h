#pragma once
// Tool-bar pictures for editing a document: save, scale, delete, copy and paste, drawn at 16x16
// like the pictures of icons.h.
#include <QIcon>

namespace plat::icons {

enum class EditPicture {
    Save,        // blue diskette
    Scale,       // a small and a large frame with an arrow between them
    Delete,      // red cross
    Copy,        // two sheets, one over the other
    Paste,       // clipboard with a sheet
};

QIcon icon(EditPicture picture);

} // namespace plat::icons
