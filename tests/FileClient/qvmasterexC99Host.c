/* A C99 host of qvmasterex: compiled with -std=c99 -pedantic -Werror, it shows
   that the public header is plain C, and checks the calls that need no
   controller. Exit status 0 when every check holds. */
#define _POSIX_C_SOURCE 200809L

#include "qvmasterex.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

static int failures = 0;

/* A failed check is counted and the run goes on. The condition is evaluated once, so calls with
   effects may stand in it, and the do-while form makes the macro a single statement. */
#define CHECK(condition)                                                                                      \
    do {                                                                                                      \
        if (!(condition)) {                                                                                   \
            fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition);                     \
            ++failures;                                                                                       \
        }                                                                                                     \
    } while (0)

/* Reaches the callbacks through their user pointer, which is how they record results without
   globals. */
struct Host
{
    int errors;
    int last_error_number;
};

static void OnCommand(int command_code, void* user)
{
    (void)command_code;
    (void)user;
}

static void OnError(int command_code, const char* text, void* user)
{
    (void)command_code;
    (void)text;
    ++((struct Host*)user)->errors;
}

/* Keeps the latest number alone; an earlier one is overwritten. */
static void OnMessage(int error_number, const char* text, void* user)
{
    (void)text;
    ((struct Host*)user)->last_error_number = error_number;
}

int main(void)
{
    struct Host host = {0, 0};
    const uint8_t* data = NULL;
    /* Starts at 1 so that the later check for 0 proves that the failed call cleared it. */
    uint32_t length = 1;
    uint64_t total = 0;
    QvMaster* master;
    /* mkdtemp replaces the X characters in place, so this has to be a writable array. The folder
       name takes 18 characters, the log folder 25 and the log file 38, which leaves room for the
       closing zero in each buffer below. */
    char folder[] = "/tmp/qvhost-XXXXXX";
    char log_folder[32];
    char log_file[48];
    FILE* log;
    long log_size = 0;

    CHECK(qv_master_v2_version() == 2);
    CHECK(qv_master_v2_get_min_io_size_limit() == 43);
    CHECK(qv_master_v2_get_last_error(NULL) == 42);
    CHECK(strcmp(qv_master_v2_get_last_error_msg(NULL), "File Client Object is NILL!") == 0);

    /* The log goes below the folder the host names, whatever the working
       folder, as long as it is named before the first object. */
    CHECK(mkdtemp(folder) != NULL);
    snprintf(log_folder, sizeof log_folder, "%s/logger", folder);
    snprintf(log_file, sizeof log_file, "%s/qvmaster.log", log_folder);
    CHECK(mkdir(log_folder, 0700) == 0);
    /* A refused name does not use up the chance to set one: the valid folder is still accepted
       afterwards. */
    CHECK(!qv_master_v2_set_log_folder(NULL));
    CHECK(!qv_master_v2_set_log_folder(""));
    CHECK(qv_master_v2_set_log_folder(folder));

    /* One function fills all three command callbacks, and the host structure comes back to each
       callback as its user pointer. */
    master = qv_master_v2_init(OnCommand, OnCommand, OnCommand, OnError, OnMessage, &host, 99993);
    CHECK(master != NULL);
    if (master == NULL)
        return 1;
    /* An object exists now, so even a valid folder name is refused. */
    CHECK(!qv_master_v2_set_log_folder("/"));
    CHECK(qv_master_v2_get_max_io_size_limit(master) == 99993);
    CHECK(qv_master_v2_is_ready(master));
    CHECK(qv_master_v2_is_compression_enabled(master));
    CHECK(qv_master_v2_set_compression_enabled(master, false));
    CHECK(!qv_master_v2_is_compression_enabled(master));

    /* No command: no datagram, reported as 3105. */
    CHECK(qv_master_v2_get_frame_to_send(master, &data, &length) == -1);
    CHECK(data == NULL && length == 0);
    /* One failure calls both the error and the message callback. */
    CHECK(host.errors == 1 && host.last_error_number == 3105);

    CHECK(qv_master_v2_cmd_ping(master));
    CHECK(qv_master_v2_is_busy(master));
    CHECK(qv_master_v2_get_frame_to_send(master, &data, &length) == 0);
    /* 12 bytes are the datagram's own, so a longer one carries part of the query. */
    CHECK(data != NULL && length > 12);
    qv_master_v2_get_counters(master, NULL, &total, NULL, NULL, NULL, NULL, NULL, NULL);
    /* The ping is the first thing sent, in a single datagram, so the total of bytes sent equals
       the length of that datagram. */
    CHECK(total == length);
    qv_master_v2_stop(master);
    CHECK(qv_master_v2_is_ready(master));
    CHECK(qv_master_v2_get_last_error(master) == 0);

    qv_master_v2_done(master);
    /* Measured after the object has been ended. If the file cannot be opened, log_size stays 0 and
       the size check fails too. */
    log = fopen(log_file, "rb");
    CHECK(log != NULL);
    if (log != NULL) {
        fseek(log, 0, SEEK_END);
        log_size = ftell(log);
        fclose(log);
    }
    CHECK(log_size > 0);
    /* The order matters, because rmdir removes just empty folders: first the file, then its
       folder, then the parent. */
    remove(log_file);
    rmdir(log_folder);
    rmdir(folder);
    printf("%d failed checks\n", failures);
    return failures == 0 ? 0 : 1;
}
