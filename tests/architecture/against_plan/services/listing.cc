// The operating system reached outside the platform folder.
#include <dirent.h>
#include <string>
