/*
 * The floor for the run loop: per request message, only the file work that
 * any answer to it needs, and nothing else.
 *
 *   - read the message's lines up to its /EX line (the request file stays
 *     open for the whole run and is read forward once);
 *   - open, read to its end and close the settings file VANDPART.CFG;
 *   - open ROTATE.TRL, read its counter line and the lines up to the one it
 *     names, rewrite the counter in place (same width), close it;
 *   - append a short reply (header, subject line, /EX) to REQDIR.OUT and a
 *     record with a line of hyphens to VANDACT.LOG, each opened and closed
 *     for the message.
 *
 * Vandrel does all of this and more for every message, so the ratio of its
 * run time over this program's on the same request file shows what the
 * rest of its work costs.  Run it in the installation folder:
 *
 *     floor [REQUEST_FILE]        (default REQDIR.IN)
 *
 * Exit status 0 on success, 1 when the request file cannot be read.
 */
#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

enum { kLineMax = 4096 };

/* Reads one line without its line end; returns its length, or -1 at the end. */
static int read_line(FILE *f, char *line)
{
    if (!fgets(line, kLineMax, f))
        return -1;
    size_t n = strlen(line);
    while (n > 0 && (line[n - 1] == '\n' || line[n - 1] == '\r'))
        line[--n] = '\0';
    return (int)n;
}

static int begins_with_ex(const char *line)
{
    while (*line == ' ')
        ++line;
    return line[0] == '/' && toupper((unsigned char)line[1]) == 'E' &&
           toupper((unsigned char)line[2]) == 'X';
}

static void read_settings(void)
{
    char line[kLineMax];
    FILE *f = fopen("VANDPART.CFG", "rb");
    if (!f)
        return;
    while (read_line(f, line) >= 0) {
    }
    fclose(f);
}

static void rotate_counter(void)
{
    char line[kLineMax];
    FILE *f = fopen("ROTATE.TRL", "r+b");
    if (!f)
        return;
    int width = read_line(f, line);
    if (width > 0) {
        long next = strtol(line, NULL, 10);
        if (next < 1)
            next = 2;
        long i = 1;
        int ended = 0;
        while (i < next) {
            ++i;
            if (read_line(f, line) < 0) {
                ended = 1;
                break;
            }
        }
        if (ended)
            next = 1;
        char counter[64];
        int n = snprintf(counter, sizeof counter, " %ld", next + 1);
        if (n <= width && width < (int)sizeof counter) {
            memset(counter + n, ' ', (size_t)(width - n));
            fseek(f, 0, SEEK_SET);
            fwrite(counter, 1, (size_t)width, f);
        }
    }
    fclose(f);
}

static void append(const char *name, const char *text)
{
    FILE *f = fopen(name, "ab");
    if (!f) {
        perror(name);
        exit(1);
    }
    fputs(text, f);
    fclose(f);
}

int main(int argc, char **argv)
{
    const char *request_name = argc > 1 ? argv[1] : "REQDIR.IN";
    FILE *requests = fopen(request_name, "rb");
    if (!requests) {
        perror(request_name);
        return 1;
    }
    static char buffer[1 << 16];
    setvbuf(requests, buffer, _IOFBF, sizeof buffer);

    char line[kLineMax], call[64], subject[kLineMax];
    char reply[2 * kLineMax + 256], record[2 * kLineMax + 256];
    char hyphens[67];
    memset(hyphens, '-', 66);
    hyphens[66] = '\0';

    while (read_line(requests, line) >= 0) {
        const char *arrow = strchr(line, '<');
        if (!arrow || arrow[1] == '\0' || arrow[2] == ' ')
            continue;
        size_t call_len = strcspn(arrow + 2, " ");
        if (call_len == 0 || call_len >= sizeof call || arrow[2 + call_len] != ' ')
            continue;
        memcpy(call, arrow + 2, call_len);
        call[call_len] = '\0';
        if (read_line(requests, subject) < 0)
            break;
        while (read_line(requests, line) >= 0 && !begins_with_ex(line)) {
        }

        read_settings();
        rotate_counter();

        time_t now = time(NULL);
        char stamp[32];
        strftime(stamp, sizeof stamp, "%m-%d-%Y %H:%M:%S", localtime(&now));
        snprintf(reply, sizeof reply, "SP %s < REQDIR\r\nAccepted > %s\r\n\r\n/EX\r\n", call,
                 subject);
        append("REQDIR.OUT", reply);
        snprintf(record, sizeof record, "%s %s  %s  OK\r\n%s\r\n", stamp, call, subject,
                 hyphens);
        append("VANDACT.LOG", record);
    }
    fclose(requests);
    return 0;
}
