#pragma once
// Small tool-bar and menu pictures drawn at 16x16 with QPainter. The style's standard icons
// decode a set of PNG files each, which costs a program's start-up more than its own window;
// these cost next to nothing and look the same on every machine.
#include <QIcon>
#include <functional>

class QPainter;

namespace plat::icons {

enum class Picture {
    NewFile,     // blank page with a folded corner
    OpenFolder,  // open yellow folder
    Refresh,     // two arrows in a circle
    PageSetup,   // page with ruled lines
    Preview,     // page with a magnifying glass
    Printer,     // grey printer with paper going in and coming out
    Find,        // magnifying glass
    Exit,        // door with an arrow leaving
    Close,       // black cross
    Help,        // question mark in a blue disc
    Undo,        // arrow turning back
    MoreRight,   // two chevrons pointing right: a tool bar's hidden buttons
    MoreDown,    // two chevrons pointing down
    MoreLeft,    // two chevrons pointing left (right-to-left layouts)
    Yes,         // green tick: a Yes button
    No,          // red circle with a bar: a No button
    ClosedFolder, // closed yellow folder: a folder list's subfolder
    Drive,       // grey drive case with a green light: a drive list's entry
};

// The picture as an icon (the style greys it for the disabled state).
QIcon icon(Picture picture);

// A 16x16 picture drawn by `draw` on a transparent pixmap with antialiasing, as an icon.
QIcon drawnIcon(const std::function<void(QPainter&)>& draw);

} // namespace plat::icons
