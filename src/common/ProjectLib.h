/*
 * The contract between OperVX730 and a device plug-in: a shared object in the
 * "Device" folder of the installation that exports ProjectLibInit. Plain C99
 * so that a plug-in can be built with any compiler and without Qt.
 *
 * The principal rule: the two tables below are a public contract. Fields are
 * never reordered or reused; a new operation is appended at the end and the
 * identifier changes with it.
 *
 * Memory: each side frees only what it allocated. The host copies every text
 * and image handed to it during the call; the plug-in frees its own data in
 * Release. No C++ exception may leave a function of either table.
 */
#ifndef OPERVX730_PROJECTLIB_H
#define OPERVX730_PROJECTLIB_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The identifiers a table carries in its Iid field. */
#define PROJECTLIB_IID "{E43B6E11-E649-47EC-A673-131BD58B671D}"
#define PROJECTLIBHOST_IID "{FAF40267-CC87-49EE-9844-037890B422FA}"

/* Codes of TProjectLib.Notify; data is NULL for both. */
#define PROJECTLIB_NOTIFY_REFRESH 11   /* "Обновить" with no child window open */
#define PROJECTLIB_NOTIFY_AUTOQUERY 13 /* an auto-query tick */

typedef struct TProjectLib TProjectLib;
typedef struct TProjectLibHost TProjectLibHost;

/*
 * Hands one tool to the host inside GetVisualDescriptions. list is the value
 * the host passed. caption: UTF-8, zero-terminated, not NULL. The images are
 * image file data (PNG, BMP, PPM, XPM ...): largeImage with largeSize bytes,
 * smallImage with smallSize bytes; a size of 0 means no image (the pointer may
 * then be NULL). The host copies everything before it returns.
 */
typedef void (*TProjectLibAddTool)(void* list, int32_t id, const char* caption, const void* largeImage,
                                   int32_t largeSize, const void* smallImage, int32_t smallSize);

/* What a plug-in gives the host. Every operation takes the table first. */
struct TProjectLib
{
    /* PROJECTLIB_IID; the host refuses a table with another identifier. */
    const char* Iid;
    /* code: PROJECTLIB_NOTIFY_*; data: NULL. */
    void (*Notify)(TProjectLib* lib, int32_t code, void* data);
    /* Asked when the program closes: not 0 refuses; the host asks again
       100 ms later. */
    int32_t (*CanClose)(TProjectLib* lib);
    /* Calls add(list, ...) once per tool, in the order the tools are shown. */
    void (*GetVisualDescriptions)(TProjectLib* lib, void* list, TProjectLibAddTool add);
    /* Runs the tool with the id given to add; the result is not used. */
    int32_t (*Execute)(TProjectLib* lib, int32_t id);
    /* The host's last call on this table: the plug-in frees what it holds. */
    void (*Release)(TProjectLib* lib);
};

/* What the host gives a plug-in. Valid from ProjectLibInit until Release. */
struct TProjectLibHost
{
    /* PROJECTLIBHOST_IID */
    const char* Iid;
    /*
     * index 0: *value = the full path of the settings file V730Config.ini,
     *          zero-terminated UTF-8, alive for the whole run;
     * index 2: *value = the address of a 32-bit integer holding 2.
     * Returns 0, or -1 for any other index, a NULL host or a NULL value, in
     * which case nothing is stored.
     */
    int32_t (*GetValue)(TProjectLibHost* host, int32_t index, void** value);
    /* value 0 disables the main window, 1 enables it, others do nothing.
       Always returns -1. */
    int32_t (*EnableMainForm)(TProjectLibHost* host, int32_t value);
};

/*
 * The one export a plug-in defines under this name. host: the host's table;
 * application: the host's application object, opaque. Sets *lib to the
 * plug-in's table, or to NULL to decline.
 */
typedef void (*TProjectLibInitProc)(TProjectLibHost* host, void* application, TProjectLib** lib);
#define PROJECTLIB_INIT_NAME "ProjectLibInit"

#ifdef __cplusplus
}
#endif

#endif /* OPERVX730_PROJECTLIB_H */
