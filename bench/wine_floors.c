/*
 * Floors for the Windows build under Wine (bench/wine_pairs.sh), built with
 * MinGW: what Wine itself costs, without the program.
 *
 *     wine_floors start            returns at once: Wine's own start and end
 *     wine_floors dir FOLDER       reads the folder's entries with
 *                                  FindFirstFile/FindNextFile, as a listing must
 *     wine_floors read FILE...     reads each file to its end in blocks of
 *                                  256 KiB, as a search must
 *
 * Prints what it counted (entries, bytes).  Exit status 1 when a folder or a
 * file cannot be read.
 */
#include <windows.h>
#include <stdio.h>
#include <string.h>

static int read_folder(const char *folder)
{
    char pattern[MAX_PATH];
    snprintf(pattern, sizeof pattern, "%s\\*", folder);
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(pattern, &found);
    if (search == INVALID_HANDLE_VALUE)
        return 1;
    unsigned long long entries = 0, bytes = 0;
    do {
        ++entries;
        bytes += ((unsigned long long)found.nFileSizeHigh << 32) | found.nFileSizeLow;
    } while (FindNextFileA(search, &found));
    FindClose(search);
    printf("%llu entries, %llu bytes\n", entries, bytes);
    return 0;
}

static int read_files(int count, char **names)
{
    static char block[256 * 1024];
    unsigned long long total = 0;
    for (int i = 0; i < count; ++i) {
        HANDLE file = CreateFileA(names[i], GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING,
                                  FILE_FLAG_SEQUENTIAL_SCAN, NULL);
        if (file == INVALID_HANDLE_VALUE)
            return 1;
        DWORD got;
        while (ReadFile(file, block, sizeof block, &got, NULL) && got > 0)
            total += got;
        CloseHandle(file);
    }
    printf("%llu bytes\n", total);
    return 0;
}

int main(int argc, char **argv)
{
    if (argc >= 2 && strcmp(argv[1], "start") == 0)
        return 0;
    if (argc == 3 && strcmp(argv[1], "dir") == 0)
        return read_folder(argv[2]);
    if (argc >= 3 && strcmp(argv[1], "read") == 0)
        return read_files(argc - 2, argv + 2);
    fprintf(stderr, "usage: wine_floors start | dir FOLDER | read FILE...\n");
    return 2;
}
