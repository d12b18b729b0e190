/*
 * Entry point: passes argc and argv to runApplication and returns its exit code.
 */
#include "application.h"

int main(int argc, char **argv)
{
    return hy::runApplication(argc, argv);
}
