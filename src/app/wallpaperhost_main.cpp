/*
 * The wallpaper host's entry point hands everything to HostStartup::run.
 */
#include "app/hoststartup.h"

int main(int argc, char *argv[])
{
    return HostStartup::run(argc, argv);
}
