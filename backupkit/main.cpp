// backupkit: backs up a data folder to removable media or a folder, or restores it; one
// operation per start, named by the launch arguments.
#include "backupkitmain.h"

int main(int argc, char** argv)
{
    return backupkitMain(argc, argv);
}
