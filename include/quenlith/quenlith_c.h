/* Quenlith's conversion for C and for other languages' foreign-function
 * interfaces (the page calls it from WebAssembly). A session holds the
 * input files given to it and the outputs of its last run; every string
 * it returns stays valid until the session's next call that changes it,
 * or until it is freed.
 *
 *   qn_session* session = qn_session_new();
 *   qn_add_input(session, "board.drl", bytes, size);
 *   const char* argv[] = {"-iboard.drl", "--units=mm", "-z-1.8"};
 *   if (qn_convert(session, 3, argv) == 0) {
 *     for (int i = 0; i < qn_file_count(session); ++i) {
 *       save(qn_file_name(session, i), qn_file_data(session, i),
 *            qn_file_size(session, i));
 *     }
 *   }
 *   qn_session_free(session);
 *
 * What stays stable is said in quenlith/quenlith.h. */
#ifndef QUENLITH_QUENLITH_C_H_
#define QUENLITH_QUENLITH_C_H_

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The kinds of error of quenlith::ErrorKind, with the same values. */
enum qn_error_kind {
  QN_ERROR_NONE = 0,
  QN_ERROR_USAGE = 1,
  QN_ERROR_OPTION = 2,
  QN_ERROR_INPUT_UNREADABLE = 3,
  QN_ERROR_INPUT_CONTENT = 4,
  QN_ERROR_MACHINE = 5,
  QN_ERROR_OUTPUT = 6,
  QN_ERROR_CANCELLED = 7,
  QN_ERROR_OUT_OF_MEMORY = 8
};

/* The exit status qn_convert gives when its own arguments are wrong (a
 * null session, a negative count, a null argument): the usage status. */
#define QN_BAD_CALL 2

typedef struct qn_session qn_session;

/* Hears each warning as it arises, and the share (0 to 1) done of each
 * stage: 0 reading, 1 ordering, 2 writing. */
typedef void (*qn_warning_fn)(const char* text, void* context);
typedef void (*qn_progress_fn)(int stage, double share, void* context);

/* NULL when there is no memory for it. */
qn_session* qn_session_new(void);
void qn_session_free(qn_session* session);

void qn_set_warning_hook(qn_session* session, qn_warning_fn hook,
                         void* context);
void qn_set_progress_hook(qn_session* session, qn_progress_fn hook,
                          void* context);

/* The file `name` of `size` bytes at `bytes` (which may hold zero bytes),
 * for the runs to come; a second file of the same name replaces the
 * first. Returns 0, or -1 when an argument is null or there is no
 * memory for the bytes. */
int qn_add_input(qn_session* session, const char* name, const char* bytes,
                 size_t size);

/* Converts with `argc` arguments at `argv`, as the command line takes its
 * options (without the program's name). A run that fails keeps no
 * output. Returns the exit status. */
int qn_convert(qn_session* session, int argc, const char* const* argv);

/* The last run: its kind of error, and the whole result as JSON
 * (quenlith::ResultJson). */
int qn_error_kind(const qn_session* session);
const char* qn_result_json(qn_session* session);

/* The outputs of the last run, by index from 0: NULL, or 0 bytes, for an
 * index out of range. */
int qn_file_count(const qn_session* session);
const char* qn_file_name(const qn_session* session, int index);
const char* qn_file_data(const qn_session* session, int index);
size_t qn_file_size(const qn_session* session, int index);

/* The options as JSON (quenlith::OptionTableJson). */
const char* qn_option_table(qn_session* session);

/* QUENLITH_VERSION_STRING of the library linked in. */
const char* qn_version(void);

#ifdef __cplusplus
}
#endif

#endif /* QUENLITH_QUENLITH_C_H_ */
