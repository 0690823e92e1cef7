/*
 * qvmasterex: the public C interface of the QV file-transfer master library.
 *
 * This header is the library's contract with its hosts. Functions keep their
 * names, arguments and results once published; a changed meaning gets a new
 * name. No C++ exception ever leaves a function of this interface.
 *
 * The library moves files between the host and a controller over the QV
 * protocol, one command at a time per handle, without any input or output of
 * its own: the host carries the datagrams. Expected calling order:
 *
 *   h = qv_master_v2_init(...);
 *   for each command:
 *     qv_master_v2_cmd_...(h, ...);              one command export
 *     until the command's callbacks have run:
 *       qv_master_v2_get_frame_to_send(h, &data, &length);
 *       send the datagram, receive the controller's answer datagram,
 *       qv_master_v2_process_input_frame(h, answer, answer_length);
 *     read the results (directory entries, local files);
 *   qv_master_v2_stop(h);                        to abandon a command
 *   qv_master_v2_done(h);
 *
 * The exchange is stop-and-wait: every datagram handed out expects one answer
 * datagram, and asking again before a valid answer has arrived hands out the
 * same datagram again. That is how a host repeats a datagram whose answer was
 * lost or arrived damaged.
 *
 * Callbacks run on the host's thread inside the export that caused them (the
 * one that delivered a command's last answer datagram, or the datagram request
 * that failed). A callback may start the next command or stop; it must not call
 * qv_master_v2_done on the same handle, nor ask for or hand in datagrams.
 * All calls on one handle come from one thread at a time.
 *
 * Every function accepts a NULL handle: it then touches no memory and returns
 * the value documented with it. NULL callbacks are never called, and NULL
 * out-parameters are never written.
 *
 * Error numbers, as the module message callback receives them (the last error
 * keeps the bare code, in brackets):
 *   -1           an exception inside the library (-1)
 *   1981         the answer holds no status in its options (-19)
 *   1982         the answer's compressed data ends too early (-18)
 *   1983         the answer's CRC-32 is wrong (-17)
 *   2000 + s     the controller answered with status s, not 0 (s)
 *   3101..3107   a datagram was refused, or asked for while no command is
 *                exchanging any (3105) (101..107)
 *   51           a plug-in answered with a stage other than 0 and 1
 */
#ifndef QVMASTEREX_H
#define QVMASTEREX_H

#include <stdbool.h>
#include <stdint.h>

#if defined(__GNUC__)
#define QVMASTEREX_API __attribute__((visibility("default")))
#else
#define QVMASTEREX_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* The library object behind a handle; hosts only ever hold pointers to it. */
typedef struct QvMaster QvMaster;

/* Command start, command send end (both never called) and command finished:
   (command code, user). Command codes: 1 ping, 3 directory list, 4 delete,
   7 download, 8 upload, 12 I/O size, 13 plug-in query. */
typedef void (*QvCommandCallback)(int command_code, void* user);
/* Command error: (command code or -1 without a command, text, user).
   Module message: (error number, text, user). The text is valid during the
   call only. */
typedef void (*QvTextCallback)(int code, const char* text, void* user);
/* A plug-in answer: (stage: 0 final, 1 interim, answer file path, plug-in
   user). The path is valid during the call only. */
typedef void (*QvPluginStageCallback)(int stage, const char* answer_path, void* user);

/* Creates a library object. size: the largest datagram in bytes, header
   included, at least 13 (no datagram is longer than 65,535 bytes whatever the
   size; the program passes 99,993). user is the last argument of the five
   callbacks. Compression starts on. Returns NULL when the object cannot be
   made. */
QVMASTEREX_API QvMaster* qv_master_v2_init(QvCommandCallback on_command_start, QvCommandCallback on_command_send_end,
                                           QvCommandCallback on_command_finished, QvTextCallback on_command_error,
                                           QvTextCallback on_module_message, void* user, uint32_t size);

/* Places the library's log file, qvmaster.log, in the "logger" subfolder of
   folder (the host makes it) instead of "logger" below the process's current
   folder. The log is set up once per process, with the first object: true
   when called before the first qv_master_v2_init; false afterwards, and for a
   NULL or empty folder, leaving the file where it is. */
QVMASTEREX_API bool qv_master_v2_set_log_folder(const char* folder);

/* Destroys the object; a command still open is abandoned (a download leaves
   no file behind). */
QVMASTEREX_API void qv_master_v2_done(QvMaster* master);

/* The version of this interface: always 2. */
QVMASTEREX_API int qv_master_v2_version(void);

/* The next datagram to send: 0 with *data and *length set, valid until the
   next call on the handle; -1 when there is none (*data NULL, *length 0):
   without a command, after stop, or once the answer's last datagram has
   arrived, which the error callbacks report as 3105; or when the library
   failed (error -1). -1 for a NULL handle. */
QVMASTEREX_API int qv_master_v2_get_frame_to_send(QvMaster* master, const uint8_t** data, uint32_t* length);

/* One datagram received from the controller (NULL data is taken as an empty
   datagram, whatever the length). true when it was accepted; a refused datagram is reported
   through the error callbacks (3101 to 3107) and the datagram awaiting its
   answer stays the one handed out. false for a NULL handle. */
QVMASTEREX_API bool qv_master_v2_process_input_frame(QvMaster* master, const uint8_t* data, uint32_t length);

/* A command is in progress (is_busy) or not (is_ready); both false for a NULL
   handle. */
QVMASTEREX_API bool qv_master_v2_is_busy(QvMaster* master);
QVMASTEREX_API bool qv_master_v2_is_ready(QvMaster* master);

/* Abandons the current command and a plug-in query waiting for its next
   stage, without a callback; the last error becomes 0, "OK". */
QVMASTEREX_API void qv_master_v2_stop(QvMaster* master);

/* The code of the last report (0 after success and after stop; the bare code,
   not the error number); 42 for a NULL handle. */
QVMASTEREX_API int qv_master_v2_get_last_error(QvMaster* master);
/* Its text ("OK" after success), valid until the next report or stop;
   "File Client Object is NILL!" for a NULL handle. */
QVMASTEREX_API const char* qv_master_v2_get_last_error_msg(QvMaster* master);

/* Datagram counters: the bytes received and sent since init (64-bit totals),
   then, since the current command started: datagrams received and sent, bytes
   received and sent, and the data bytes among them. Nothing is written for a
   NULL handle. */
QVMASTEREX_API void qv_master_v2_get_counters(QvMaster* master, uint64_t* bytes_in_total, uint64_t* bytes_out_total,
                                              uint32_t* frames_in, uint32_t* frames_out, uint32_t* bytes_in,
                                              uint32_t* bytes_out, uint32_t* payload_in, uint32_t* payload_out);

/* The smallest datagram size a host should propose: always 43. */
QVMASTEREX_API uint32_t qv_master_v2_get_min_io_size_limit(void);
/* The size given to init; 0 for a NULL handle. */
QVMASTEREX_API uint32_t qv_master_v2_get_max_io_size_limit(QvMaster* master);
/* The datagram size in force (lowered by set_io_size_limit); 0 for a NULL
   handle. */
QVMASTEREX_API uint32_t qv_master_v2_get_io_size(QvMaster* master);

/* Always an empty text; NULL for a NULL handle. */
QVMASTEREX_API const char* qv_master_v2_get_cwd(QvMaster* master);

/* Whether the commands started from now on compress their data; false for a
   NULL handle. */
QVMASTEREX_API bool qv_master_v2_is_compression_enabled(QvMaster* master);
/* Sets it and returns the previous value; false for a NULL handle. */
QVMASTEREX_API bool qv_master_v2_set_compression_enabled(QvMaster* master, bool enabled);

/* Command starters: true when the command started, replacing a running one
   (which reports nothing); false, with no callback and the last error
   unchanged, when it cannot start (a NULL handle or path, a local file that
   cannot be opened) or is not implemented. */
QVMASTEREX_API bool qv_master_v2_cmd_ping(QvMaster* master);
/* Uploads the whole local file; offset and size are ignored. */
QVMASTEREX_API bool qv_master_v2_cmd_send_file_part(QvMaster* master, const char* local_path, const char* remote_path,
                                                    uint64_t offset, uint64_t size);
/* Downloads the whole remote file; offset and size are ignored. The local
   file is replaced only when the whole answer has arrived well. */
QVMASTEREX_API bool qv_master_v2_cmd_retr_file_part(QvMaster* master, const char* remote_path, const char* local_path,
                                                    uint64_t offset, uint64_t size);
/* Lists a controller folder; a listing that ends well replaces the entries
   that get_dir_list_item reads. */
QVMASTEREX_API bool qv_master_v2_cmd_get_dir_list(QvMaster* master, const char* remote_path);

/* Moves the reading cursor back to the first entry. A new listing does not
   move it: rewind before reading. */
QVMASTEREX_API void qv_master_v2_rewind_dir_list(QvMaster* master);
/* The entry at the cursor, which moves on: true, and the fields written
   through the out-parameters that are not NULL; false at the end of the list
   and for a NULL handle. The name stays valid until a later listing ends well
   or the object is destroyed. mode's type bits (0xF000): 0x4000 a folder,
   0x8000 a regular file. */
QVMASTEREX_API bool qv_master_v2_get_dir_list_item(QvMaster* master, const char** name, uint32_t* mode, uint32_t* uid,
                                                   uint32_t* gid, uint64_t* time, uint64_t* size);

QVMASTEREX_API bool qv_master_v2_cmd_delete_file(QvMaster* master, const char* remote_path);
/* Making folders, copying and moving are not implemented: always false. */
QVMASTEREX_API bool qv_master_v2_cmd_mk_dir(QvMaster* master, const char* remote_path);
QVMASTEREX_API bool qv_master_v2_cmd_copy_file(QvMaster* master, const char* from, const char* to);
QVMASTEREX_API bool qv_master_v2_cmd_move_file(QvMaster* master, const char* from, const char* to);
/* Proposes a datagram size to the controller; once it agrees, the size in
   force becomes the smaller of limit and the size given to init. */
QVMASTEREX_API bool qv_master_v2_cmd_set_io_size_limit(QvMaster* master, uint32_t limit);

/* Sends the request file to plug-in plugin_id and writes its answer into the
   answer file (created empty). Each answer goes to stage_callback with
   plugin_user: an interim one (stage 1) makes the library ask again at the
   next get_frame_to_send, appending the next answer to the same file; the
   final one (stage 0) ends the query with the finished callback (13). Any
   other stage is a plug-in failure: error callbacks (13 and 51, "Plugin
   internal error"), then the finished callback. A failed query deletes the
   answer file. */
QVMASTEREX_API bool qvmaster_v2_cmd_call_plugin(QvMaster* master, uint32_t plugin_id, const char* request_path,
                                                const char* answer_path, QvPluginStageCallback stage_callback,
                                                void* plugin_user);

#ifdef __cplusplus
}
#endif

#endif
