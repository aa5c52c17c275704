/* For the MinGW build of the bare floor (bench/wine_pairs.sh): every file
   opened in binary mode, and pwrite as a seek, a write and a seek back, the
   nearest the C runtime has to one positioned write. */
#include <fcntl.h>
#include <io.h>
#include <sys/types.h>
#undef O_RDONLY
#undef O_WRONLY
#undef O_RDWR
#define O_RDONLY (_O_RDONLY | _O_BINARY)
#define O_WRONLY (_O_WRONLY | _O_BINARY)
#define O_RDWR (_O_RDWR | _O_BINARY)
static inline long pwrite(int fd, const void *buf, unsigned long n, long off) {
  long at = _lseek(fd, 0, 1);
  _lseek(fd, off, 0);
  long r = _write(fd, buf, (unsigned)n);
  _lseek(fd, at, 0);
  return r;
}
