/*
 * The bare floor for the run loop: per request message the same file work
 * as floor.c, written with bare system calls, and replies of the program's
 * own size.
 *
 *   - the request file is read forward once in blocks of 64 KiB with read(2),
 *     its lines found with memchr; a message is its header line, subject
 *     line and the lines up to its /EX line;
 *   - open, read to its end and close VANDPART.CFG;
 *   - open ROTATE.TRL, read it in one read, rewrite its counter field with
 *     one pwrite at offset 0 (same width), close it;
 *   - open REQDIR.OUT for appending, write the message's reply in one write,
 *     close it;
 *   - read the clock with time(2) and localtime_r, open VANDACT.LOG for
 *     appending, write the record and its rule line in one write, close it.
 *
 * No stdio anywhere on the way.  The replies written are the bytes of the
 * program's own replies to the same request file (REPLIES, the reply and
 * hold files of a run of the program, one after another), cut into as many
 * shares of equal size as there are messages, so that the floor writes as
 * many bytes as the program and one write per message.  Without REPLIES each
 * message gets a short reply, as floor.c writes.
 *
 *     bare_floor [REQUEST_FILE [REPLIES COUNT]]
 *
 * COUNT is the number of messages in REQUEST_FILE (the share size needs it
 * before the first message).  Exit status 0 on success, 1 when a file cannot
 * be read or written.
 */
#define _POSIX_C_SOURCE 200809L
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

enum { kBlock = 1 << 16, kLineMax = 4096 };

static void fail(const char *what)
{
    perror(what);
    exit(1);
}

/* The request file read forward once: a block buffer and a cursor in it. */
static int requests_fd;
static char block[kBlock + kLineMax];
static size_t block_start, block_end;

/* The next line without its line end (CR LF, LF or CR), held in `line`;
 * its length, or -1 at the end of the file.  A line longer than kLineMax is
 * cut there (the rest is read as lines of their own, which no header is). */
static int next_line(char *line)
{
    for (;;) {
        char *from = block + block_start;
        size_t have = block_end - block_start;
        char *lf = memchr(from, '\n', have);
        char *cr = memchr(from, '\r', lf ? (size_t)(lf - from) : have);
        char *end = cr ? cr : lf;
        if (end || have >= kLineMax) {
            size_t n = end ? (size_t)(end - from) : kLineMax - 1;
            if (n >= kLineMax)
                n = kLineMax - 1;
            memcpy(line, from, n);
            line[n] = '\0';
            block_start += n;
            if (end && (size_t)(end - from) == n) {
                ++block_start;
                if (*end == '\r' && block_start < block_end && block[block_start] == '\n')
                    ++block_start;
            }
            return (int)n;
        }
        memmove(block, from, have);
        block_start = 0;
        block_end = have;
        ssize_t got = read(requests_fd, block + block_end, kBlock);
        if (got < 0)
            fail("request file");
        if (got == 0) {
            if (have == 0)
                return -1;
            memcpy(line, block, have);
            line[have] = '\0';
            block_start = block_end = 0;
            return (int)have;
        }
        block_end += (size_t)got;
    }
}

static int begins_with_ex(const char *line)
{
    while (*line == ' ')
        ++line;
    return line[0] == '/' && (line[1] | 0x20) == 'e' && (line[2] | 0x20) == 'x';
}

static char scratch[kBlock];

static void read_settings(void)
{
    int fd = open("VANDPART.CFG", O_RDONLY);
    if (fd < 0)
        return;
    while (read(fd, scratch, sizeof scratch) > 0) {
    }
    close(fd);
}

/* The counter on the first line names the line to send next; it is moved on
 * by one (back to the first after the last) and written in place. */
static void rotate_counter(void)
{
    int fd = open("ROTATE.TRL", O_RDWR);
    if (fd < 0)
        return;
    ssize_t got = read(fd, scratch, sizeof scratch - 1);
    if (got > 0) {
        scratch[got] = '\0';
        size_t width = strcspn(scratch, "\r\n");
        long next = strtol(scratch, NULL, 10);
        if (next < 1)
            next = 2;
        long lines = 0;
        for (char *p = scratch + width; (p = memchr(p, '\n', (size_t)(scratch + got - p))); ++p)
            ++lines;
        if (next > lines)
            next = 1;
        char counter[64];
        int n = snprintf(counter, sizeof counter, " %ld", next + 1);
        if (n > 0 && (size_t)n <= width && width < sizeof counter) {
            memset(counter + n, ' ', width - (size_t)n);
            if (pwrite(fd, counter, width, 0) < 0)
                fail("ROTATE.TRL");
        }
    }
    close(fd);
}

static void append(const char *name, const char *bytes, size_t size)
{
    int fd = open(name, O_WRONLY | O_APPEND | O_CREAT, 0644);
    if (fd < 0)
        fail(name);
    if (write(fd, bytes, size) != (ssize_t)size)
        fail(name);
    close(fd);
}

/* The program's replies, read whole at the start. */
static char *replies;
static size_t replies_size;

static void load_replies(const char *path)
{
    int fd = open(path, O_RDONLY);
    struct stat st;
    if (fd < 0 || fstat(fd, &st) < 0)
        fail(path);
    replies_size = (size_t)st.st_size;
    replies = malloc(replies_size ? replies_size : 1);
    if (!replies)
        fail("replies");
    for (size_t at = 0; at < replies_size;) {
        ssize_t got = read(fd, replies + at, replies_size - at);
        if (got <= 0)
            fail(path);
        at += (size_t)got;
    }
    close(fd);
}

int main(int argc, char **argv)
{
    const char *request_name = argc > 1 ? argv[1] : "REQDIR.IN";
    uint64_t count = 0;
    if (argc > 3) {
        load_replies(argv[2]);
        count = strtoull(argv[3], NULL, 10);
        if (count == 0)
            count = 1;
    }
    requests_fd = open(request_name, O_RDONLY);
    if (requests_fd < 0)
        fail(request_name);

    static char line[kLineMax], subject[kLineMax];
    static char reply[2 * kLineMax + 256], record[2 * kLineMax + 256];
    char hyphens[67];
    memset(hyphens, '-', 66);
    hyphens[66] = '\0';
    uint64_t message = 0;

    while (next_line(line) >= 0) {
        const char *arrow = strchr(line, '<');
        if (!arrow || arrow[1] == '\0' || arrow[2] == ' ')
            continue;
        size_t call_len = strcspn(arrow + 2, " ");
        if (call_len == 0 || call_len >= 64 || arrow[2 + call_len] != ' ')
            continue;
        char call[64];
        memcpy(call, arrow + 2, call_len);
        call[call_len] = '\0';
        if (next_line(subject) < 0)
            break;
        while (next_line(line) >= 0 && !begins_with_ex(line)) {
        }

        read_settings();
        rotate_counter();

        if (replies) {
            size_t from = (size_t)(replies_size * (message < count ? message : count) / count);
            size_t to = (size_t)(replies_size * (message + 1 < count ? message + 1 : count) / count);
            if (to > from)
                append("REQDIR.OUT", replies + from, to - from);
        } else {
            int n = snprintf(reply, sizeof reply, "SP %s < REQDIR\r\nAccepted > %s\r\n\r\n/EX\r\n",
                             call, subject);
            append("REQDIR.OUT", reply, (size_t)n);
        }
        ++message;

        time_t now = time(NULL);
        struct tm local;
        localtime_r(&now, &local);
        char stamp[32];
        strftime(stamp, sizeof stamp, "%m-%d-%Y %H:%M:%S", &local);
        int n = snprintf(record, sizeof record, "%s  %s %s ** OK **\r\n%s\r\n", stamp, call,
                         subject, hyphens);
        append("VANDACT.LOG", record, (size_t)n);
    }
    close(requests_fd);
    return 0;
}
