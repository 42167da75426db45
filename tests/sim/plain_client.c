/* A host written in plain C against the card-reader interface alone (vscrlib/VsCRLib.h): it
 * binds the library by name and checks what any host relies on. Usage:
 *   plain_client <library> basic          open, status, signed last block
 *   plain_client <library> write <seed>   erase, then write a pattern into block 0
 *   plain_client <library> read <seed>    the pattern is in block 0 and block 1 is erased
 *   plain_client <library> hammer <seed> <address> <rounds>
 *                                         write and read back one block again and again
 * Exit status 0 when every check holds; otherwise the number of the failed check. */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "vscrlib/VsCRLib.h"

/* The host's own loader: the one piece that differs between Windows and POSIX hosts. */
#ifdef _WIN32
#include <windows.h>
/* Loads a library at run time, binds six exports into static function pointers and runs the one
   command named in argv[2]. All pointers are bound before any command starts, because the commands
   call through them unchecked. Each command opens its own handles and returns 0 or the number
   passed to fail, which main returns as the exit status. The write and read commands belong to
   separate runs and share nothing but the seed, so the stored flash has to outlast the process. */
static void* load_library(const char* path) {
    return (void*)LoadLibraryA(path);
}
static void* find_export(void* library, const char* name) {
    return (void*)GetProcAddress((HMODULE)library, name);
}
static void unload_library(void* library) {
    FreeLibrary((HMODULE)library);
}
static const char* load_error(void) {
    return "LoadLibraryA failed";
}
#else
#include <dlfcn.h>
static void* load_library(const char* path) {
    /* RTLD_NOW resolves undefined functions during loading, so an unresolvable one fails here and
       not in the middle of a check. RTLD_LOCAL keeps the library's symbols out of the global
       scope; they are reached through the returned pointer. */
    return dlopen(path, RTLD_NOW | RTLD_LOCAL);
}
static void* find_export(void* library, const char* name) {
    return dlsym(library, name);
}
static void unload_library(void* library) {
    dlclose(library);
}
/* dlerror describes the most recent loader error and clears it, so this has to be called once,
   straight after the failed load. */
static const char* load_error(void) {
    return dlerror();
}
#endif

/* An enum constant is a constant expression in C, which lets it size plain arrays; a const int
   would make them variable-length. */
enum { kBlock = 4096 };

static PFN_VSOpenKxUsbStor open_stor;
static PFN_VSClose close_handle;
static PFN_VSReadStatus read_status;
static PFN_VSReadFlash2 read_flash2;
static PFN_VSWriteFlash2 write_flash2;
static PFN_VSEraseFlash2 erase_flash2;

/* Returns the check number, so a caller can report and leave in one statement. */
static int fail(int check, const char* what) {
    fprintf(stderr, "plain_client: check %d failed: %s\n", check, what);
    return check;
}

/* Ends the process with status 90 when the name is absent, so main can store the results without
   testing them. */
static void* bind_export(void* library, const char* name) {
    void* symbol = find_export(library, name);
    if (symbol == NULL) {
        fprintf(stderr, "plain_client: missing export %s\n", name);
        exit(90);
    }
    return symbol;
}

/* Uses the same formula as Pattern in SimTesting.h, so equal seeds give equal bytes in both. With
   seed 1, byte 0 is 13 = 0x0D; byte 256 is 1805 ^ 1 = 0x70C, cut to 0x0C. */
static void pattern(uint8_t* block, unsigned seed) {
    for (unsigned i = 0; i < kBlock; ++i) {
        block[i] = (uint8_t)((i * 7u + seed * 13u) ^ (i >> 8));
    }
}

static uintptr_t open_first(void) {
    uint32_t index = 0;
    return open_stor(&index);
}

static int basic(void) {
    uint32_t index = 0;
    uintptr_t handle = open_stor(&index);
    if (handle == 0) {
        return fail(1, "VSOpenKxUsbStor index 0 gives no handle");
    }
    index = 1;
    /* Exactly one matching device is expected, so a second one in the scenario fails this check. */
    uintptr_t second = open_stor(&index);
    if (second != 0) {
        return fail(2, "VSOpenKxUsbStor index 1 gives a handle");
    }
    /* Two reads into buffers primed differently agree only when all 16 bytes were written. */
    uint8_t low[16], high[16];
    memset(low, 0x00, sizeof low);
    memset(high, 0xFF, sizeof high);
    if (read_status(handle, low, 16) == 0 || read_status(handle, high, 16) == 0) {
        return fail(3, "VSReadStatus failed");
    }
    if (memcmp(low, high, 16) != 0) {
        return fail(4, "VSReadStatus left bytes of the buffer unwritten");
    }
    /* Status byte 7 selects the flash size, with 64K for other values; the last block then starts
       4096 below it, at 0xC000 for 0xD000. */
    uint32_t code_size = low[7] == 0x51 ? 0xD000 : low[7] == 0x81 ? 0xF000 : 0x10000;
    uint8_t block[kBlock];
    if (read_flash2(handle, code_size - kBlock, kBlock, block, kBlock) != 1) {
        return fail(5, "VSReadFlash2 of the last block failed");
    }
    /* The signed 256-byte block is the last in this 4096-byte one: 4096 - 256 = 0xF00. */
    if (block[0xF00] != 0x55 || block[0xF01] != 0xAA) {
        return fail(6, "the last 256-byte block is not signed 0x55 0xAA");
    }
    close_handle(handle);
    return 0;
}

static int write_pattern(unsigned seed) {
    uintptr_t handle = open_first();
    if (handle == 0) {
        return fail(11, "no handle");
    }
    if (erase_flash2(handle, 1, 0) == 0) {
        return fail(12, "VSEraseFlash2 failed");
    }
    uint8_t block[kBlock];
    pattern(block, seed);
    if (write_flash2(handle, 0, kBlock, block, kBlock) == 0) {
        return fail(13, "VSWriteFlash2 failed");
    }
    close_handle(handle);
    return 0;
}

static int read_pattern(unsigned seed) {
    uintptr_t handle = open_first();
    if (handle == 0) {
        return fail(21, "no handle");
    }
    uint8_t expected[kBlock], block[kBlock];
    pattern(expected, seed);
    /* Reads must answer exactly 1; another nonzero result, such as 2, counts as a failure. */
    if (read_flash2(handle, 0, kBlock, block, kBlock) != 1) {
        return fail(22, "VSReadFlash2 of block 0 failed");
    }
    if (memcmp(block, expected, kBlock) != 0) {
        return fail(23, "block 0 does not hold the written data");
    }
    if (read_flash2(handle, kBlock, kBlock, block, kBlock) != 1) {
        return fail(24, "VSReadFlash2 of block 1 failed");
    }
    /* Catches data that ran past the 4096 bytes of block 0. */
    for (unsigned i = 0; i < kBlock; ++i) {
        if (block[i] != 0xFF) {
            return fail(25, "block 1 is not erased");
        }
    }
    close_handle(handle);
    return 0;
}

/* Opens and closes a handle in every round, so handle turnover is exercised along with the data.
   There is no erase: each round writes the same bytes again. With rounds at 0 or below, it returns
   0 without opening the device. */
static int hammer(unsigned seed, uint32_t address, int rounds) {
    uint8_t expected[kBlock], block[kBlock];
    pattern(expected, seed);
    for (int round = 0; round < rounds; ++round) {
        uintptr_t handle = open_first();
        if (handle == 0) {
            return fail(31, "no handle");
        }
        if (write_flash2(handle, address, kBlock, expected, kBlock) == 0) {
            return fail(32, "VSWriteFlash2 failed");
        }
        if (read_flash2(handle, address, kBlock, block, kBlock) != 1 ||
            memcmp(block, expected, kBlock) != 0) {
            return fail(33, "read-back differs");
        }
        close_handle(handle);
    }
    return 0;
}

int main(int argc, char** argv) {
    if (argc < 3) {
        fprintf(stderr, "usage: plain_client <library> basic|write|read|hammer ...\n");
        return 99;
    }
    void* library = load_library(argv[1]);
    if (library == NULL) {
        fprintf(stderr, "plain_client: %s\n", load_error());
        return 98;
    }
    open_stor = (PFN_VSOpenKxUsbStor)bind_export(library, "VSOpenKxUsbStor");
    close_handle = (PFN_VSClose)bind_export(library, "VSClose");
    read_status = (PFN_VSReadStatus)bind_export(library, "VSReadStatus");
    read_flash2 = (PFN_VSReadFlash2)bind_export(library, "VSReadFlash2");
    write_flash2 = (PFN_VSWriteFlash2)bind_export(library, "VSWriteFlash2");
    erase_flash2 = (PFN_VSEraseFlash2)bind_export(library, "VSEraseFlash2");

    const char* command = argv[2];
    /* Base 0 accepts decimal, 0x hexadecimal and octal with a leading zero, so 010 means 8. */
    unsigned seed = argc > 3 ? (unsigned)strtoul(argv[3], NULL, 0) : 0;
    /* Stays 97 when the command is unknown or its argument count is wrong; basic ignores extra
       arguments. */
    int result = 97;
    if (strcmp(command, "basic") == 0) {
        result = basic();
    } else if (strcmp(command, "write") == 0 && argc == 4) {
        result = write_pattern(seed);
    } else if (strcmp(command, "read") == 0 && argc == 4) {
        result = read_pattern(seed);
    } else if (strcmp(command, "hammer") == 0 && argc == 6) {
        result = hammer(seed, (uint32_t)strtoul(argv[4], NULL, 0), atoi(argv[5]));
    }
    /* The bound pointers are invalid from here on, so this comes after the command has finished. */
    unload_library(library);
    return result;
}
