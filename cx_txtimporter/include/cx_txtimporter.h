/*
 * cx_txtimporter: reads two-column numeric tables (standard-lamp data:
 * wavelength in nm, spectral irradiance) for the application's calibration
 * wizards.
 *
 * CX_OpenTxtFile takes no file name: it asks the user for the file with a
 * file dialog over the calling window (the modal window, else the active
 * one; the host must be a Qt Widgets application), or calls the chooser a
 * host has installed with CX_SetTxtFileChooser.
 *
 * The table: one row per line, the two numbers separated by tabs, blanks,
 * commas or semicolons in any mix ("400.5, 1.25"); "." as decimal separator,
 * or "," where the line's other separator leaves no doubt ("400,5<TAB>1,25").
 * Lines before the first row that do not start with a number are headings;
 * lines starting with "#", ";" or "//" and blank lines are skipped anywhere.
 * Any other line that is not two finite numbers makes the table invalid,
 * and the error names the line and what is wrong with it (a first row
 * "400<TAB>nan" is such a line, not a heading). LF and CR LF line ends;
 * UTF-8 with or without a byte-order mark. Further columns are not allowed.
 *
 * Results: 1 a table was read; 0 the user chose no file; -1 the file could
 * not be read or is not such a table (CX_GetTxtImportError says why). A
 * table is accepted only when it has 1..min(FirstCapacity, SecondCapacity)
 * rows, every value is finite and the first column strictly ascends. The
 * buffers are written only on success, and never beyond their capacities.
 *
 * Threads: call from the GUI thread (the dialog is modal).
 */
#ifndef CX_TXTIMPORTER_H
#define CX_TXTIMPORTER_H

#include <stdint.h>

#define CX_TXT_API __attribute__((visibility("default")))

#ifdef __cplusplus
extern "C" {
#endif

/* Title: the dialog's caption; Filter: its file-type filter in Qt's form
 * ("Lamp tables (*.txt)"); Folder: where it opens. NULL or "" takes the
 * defaults ("Load Standard Lamp", text files, the current folder). */
CX_TXT_API int32_t CX_OpenTxtFile(double *FirstColumn, int32_t FirstCapacity, double *SecondColumn,
                                  int32_t SecondCapacity, int32_t *RowCount, const char *Title,
                                  const char *Filter, const char *Folder);

/* Chooses the file in place of the dialog: writes a NUL-terminated path of
 * at most Capacity bytes into Path and returns 1, or returns 0 for no file.
 * NULL restores the dialog. */
typedef int32_t (*CX_TxtFileChooser)(char *Path, int32_t Capacity, void *Context);
CX_TXT_API void CX_SetTxtFileChooser(CX_TxtFileChooser Chooser, void *Context);

/* The reason of the last -1 result as NUL-terminated UTF-8 text cut to
 * Capacity bytes, at a character boundary; "" after a success. Returns the
 * full length in bytes. */
CX_TXT_API int32_t CX_GetTxtImportError(char *Text, int32_t Capacity);

#ifdef __cplusplus
}
#endif

#endif /* CX_TXTIMPORTER_H */
