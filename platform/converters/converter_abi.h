/* The calls between the program and a text-converter module (a shared library found in
 * one of the program's converter folders). A module exports the four entry points below
 * with C linkage, and may export ConverterErrorText32, which says why a conversion
 * failed; the program loads it from a checked folder and drives one conversion at a
 * time on a worker thread.
 *
 * Blocks: every buffer handed across is a block record. `data` points at `size` bytes
 * owned by the program; `length` is how many of them hold something.
 *   - the file-name block holds the document's path: UTF-8, NUL-terminated, exactly as
 *     the user gave it (length excludes the NUL);
 *   - the class-name block is 256 zeroed bytes (length 0), the subset block is empty;
 *   - the shared block is 4096 bytes: a forward conversion puts its next piece of RTF
 *     there before calling the output callback; a backward conversion finds the next
 *     piece of RTF there when the input callback returns.
 * The main window passed to InitConverter32 is always null.
 */
#ifndef ZEQ_CONVERTER_ABI_H
#define ZEQ_CONVERTER_ABI_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct ZeqConverterBlock {
  void* data;
  size_t size;
  size_t length;
} ZeqConverterBlock;

/* Size of the shared block and of the zeroed class-name block. */
#define ZEQ_CONVERTER_SHARED_BLOCK_SIZE 4096
#define ZEQ_CONVERTER_CLASS_NAME_SIZE 256

/* Callback results. 0: go on. ZEQ_CONVERTER_NO_OUTPUT_BLOCK / ZEQ_CONVERTER_NO_INPUT_BLOCK:
 * the program has no shared block. Any other non-zero value from the output callback, and
 * any other negative value from the input callback, means stop: the module returns as soon
 * as it can. A module that works for a long time between blocks may call the output
 * callback with 0 bytes; that call returns ZEQ_CONVERTER_STOP once the program has
 * cancelled the conversion. */
#define ZEQ_CONVERTER_GO_ON 0
#define ZEQ_CONVERTER_NO_OUTPUT_BLOCK (-9)
#define ZEQ_CONVERTER_NO_INPUT_BLOCK (-8)
#define ZEQ_CONVERTER_STOP (-1)

/* Output callback of a forward conversion: `bytes` of RTF now lie in the shared block
 * (0: nothing new, only a poll), `percent` is the module's progress 0-100. */
typedef int32_t (*ZeqOutputCallback)(int32_t bytes, int32_t percent);

/* Input callback of a backward conversion: returns the bytes of RTF placed in the shared
 * block (0: the input has ended), ZEQ_CONVERTER_NO_INPUT_BLOCK, or ZEQ_CONVERTER_STOP. */
typedef int32_t (*ZeqInputCallback)(int32_t unused, int32_t percent);

/* Called once after loading with a null main window and the program's name in upper
 * case. Returns 0 when the module is ready. */
typedef int32_t (*ZeqInitConverter32)(void* mainWindow, const char* applicationName);

/* 1 when the file is of the module's format, else 0. */
typedef int32_t (*ZeqIsFormatCorrect32)(ZeqConverterBlock* fileName, ZeqConverterBlock* className);

/* Foreign document to RTF, delivered block by block through `output`; 0 on success. */
typedef int32_t (*ZeqForeignToRtf32)(ZeqConverterBlock* fileName, void* reserved, ZeqConverterBlock* shared,
                                     ZeqConverterBlock* className, ZeqConverterBlock* subset, ZeqOutputCallback output);

/* RTF, taken block by block through `input`, to a foreign document; 0 on success. */
typedef int32_t (*ZeqRtfToForeign32)(ZeqConverterBlock* fileName, void* reserved, ZeqConverterBlock* shared,
                                     ZeqConverterBlock* className, ZeqInputCallback input);

/* Optional. Why the module's last conversion returned `result` (non-zero), as one UTF-8
 * sentence without a final period, written NUL-terminated into `text` (cut to `size`
 * bytes). Returns the length of the whole reason, 0 when the module has none. Called
 * after ForeignToRtf32 or RtfToForeign32 has returned, never during a conversion. */
typedef int32_t (*ZeqConverterErrorText32)(int32_t result, char* text, size_t size);

/* The entry points a module exports (declared here so that a module's definitions are
 * checked against these types). */
int32_t InitConverter32(void* mainWindow, const char* applicationName);
int32_t IsFormatCorrect32(ZeqConverterBlock* fileName, ZeqConverterBlock* className);
int32_t ForeignToRtf32(ZeqConverterBlock* fileName, void* reserved, ZeqConverterBlock* shared,
                       ZeqConverterBlock* className, ZeqConverterBlock* subset, ZeqOutputCallback output);
int32_t RtfToForeign32(ZeqConverterBlock* fileName, void* reserved, ZeqConverterBlock* shared,
                       ZeqConverterBlock* className, ZeqInputCallback input);
int32_t ConverterErrorText32(int32_t result, char* text, size_t size);

#ifdef __cplusplus
}
#endif

#endif /* ZEQ_CONVERTER_ABI_H */
