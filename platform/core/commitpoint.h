#pragma once
// Commit points: moments when work that a lower layer batches (posted table rows) must reach the
// disk: before any message or dialog is shown, after every handler, at the end of start-up.
// A layer registers its hook once; the dialog service and the handler guard run them all, so they
// need not know which layers batch anything.
namespace plat {

using CommitHook = void (*)();

// Adds a hook; adding the same hook again does nothing.
void registerCommitHook(CommitHook hook);

// Runs every registered hook in the order they were added. A hook's plat::Error is passed on
// after the remaining hooks have run, so one failing layer never keeps another's work from disk.
void commitPoint();

} // namespace plat
