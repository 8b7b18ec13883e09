#pragma once
// The start of backupkit: the backup window as the main window; its first activation runs the
// one operation that the launch arguments name, and the program ends when it is done.
int backupkitMain(int argc, char** argv);
