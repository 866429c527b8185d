// The disk-format libraries, loaded when a source needs one (app/loaded_library.h): libarchive
// (and zlib, which it loads, for gzip streams), libvhdi, libvmdk (with libbfio, through which it
// is handed its files), libqcow and libdsk, so
// that a run of a folder or a raw image starts without them and the dozen libraries they bring
// (libarchive alone pulls in libxml2 and ICU).
#pragma once

#include <archive.h>
#include <archive_entry.h>
#include <libbfio.h>
#include <libqcow.h>
#include <libvhdi.h>
// libvmdk's calls that take libbfio's handles.
#define LIBVMDK_HAVE_BFIO
#include <libvmdk.h>
#include <stddef.h>  // libdsk.h uses size_t without including its header
#include <zlib.h>

#include <libdsk.h>

#include "app/loaded_library.h"

namespace app {

// Each of these lists names the functions looked up in one library, one X(name) a row, so a new
// call through a table needs its row here first. A libarchive reader is made with
// archive_read_new, given its filters, formats, options and callbacks, and only then opened with
// archive_read_open1. archive_read_free ends it, along with the entry that
// archive_read_next_header gave out.
#define DIRSURVEY_ARCHIVE_FUNCTIONS(X)   \
  X(archive_entry_filetype)              \
  X(archive_entry_is_encrypted)          \
  X(archive_entry_mtime)                 \
  X(archive_entry_pathname)              \
  X(archive_entry_size)                  \
  X(archive_entry_size_is_set)           \
  X(archive_error_string)                \
  X(archive_filter_count)                \
  X(archive_format)                      \
  X(archive_read_data)                   \
  X(archive_read_free)                   \
  X(archive_read_new)                    \
  X(archive_read_next_header)            \
  X(archive_read_open1)                  \
  X(archive_read_set_callback_data)      \
  X(archive_read_set_options)            \
  X(archive_read_set_read_callback)      \
  X(archive_read_set_seek_callback)      \
  X(archive_read_set_skip_callback)      \
  X(archive_read_support_filter_all)     \
  X(archive_read_support_format_7zip)    \
  X(archive_read_support_format_iso9660) \
  X(archive_read_support_format_rar)     \
  X(archive_read_support_format_rar5)    \
  X(archive_read_support_format_raw)     \
  X(archive_read_support_format_tar)     \
  X(archive_read_support_format_zip)     \
  X(archive_set_error)

// A file object is initialized, opened, read, closed and freed, in that order. A failing call can
// hand back an error object, which the error functions turn into text and release. The size of the
// parent's file name is asked for before the name, so that the buffer can be allocated; a
// differencing image gets its parent through libvhdi_file_set_parent_file.
#define DIRSURVEY_VHDI_FUNCTIONS(X)             \
  X(libvhdi_error_backtrace_sprint)             \
  X(libvhdi_error_free)                         \
  X(libvhdi_file_close)                         \
  X(libvhdi_file_free)                          \
  X(libvhdi_file_get_disk_type)                 \
  X(libvhdi_file_get_media_size)                \
  X(libvhdi_file_get_utf8_parent_filename)      \
  X(libvhdi_file_get_utf8_parent_filename_size) \
  X(libvhdi_file_initialize)                    \
  X(libvhdi_file_open)                          \
  X(libvhdi_file_read_buffer_at_offset)         \
  X(libvhdi_file_set_parent_file)

// Opening a handle does not open the extent data files, which hold the sectors; that is a second
// step before reading. They are found by name under the path set with
// libvmdk_handle_set_extent_data_files_path, or taken from a libbfio pool. The pool call is
// declared only because LIBVMDK_HAVE_BFIO is defined before the include.
#define DIRSURVEY_VMDK_FUNCTIONS(X)                     \
  X(libvmdk_error_backtrace_sprint)                     \
  X(libvmdk_error_free)                                 \
  X(libvmdk_extent_descriptor_free)                     \
  X(libvmdk_extent_descriptor_get_utf8_filename)        \
  X(libvmdk_extent_descriptor_get_utf8_filename_size)   \
  X(libvmdk_handle_close)                               \
  X(libvmdk_handle_free)                                \
  X(libvmdk_handle_get_disk_type)                       \
  X(libvmdk_handle_get_extent_descriptor)               \
  X(libvmdk_handle_get_media_size)                      \
  X(libvmdk_handle_get_number_of_extents)               \
  X(libvmdk_handle_get_utf8_parent_filename)            \
  X(libvmdk_handle_get_utf8_parent_filename_size)       \
  X(libvmdk_handle_initialize)                          \
  X(libvmdk_handle_open)                                \
  X(libvmdk_handle_open_extent_data_files)              \
  X(libvmdk_handle_open_extent_data_files_file_io_pool) \
  X(libvmdk_handle_read_buffer_at_offset)               \
  X(libvmdk_handle_set_extent_data_files_path)          \
  X(libvmdk_handle_set_parent_handle)

// A file handle is initialized, given its name and appended to a pool, and the pool is what
// libvmdk_handle_open_extent_data_files_file_io_pool takes.
#define DIRSURVEY_BFIO_FUNCTIONS(X) \
  X(libbfio_error_free)             \
  X(libbfio_file_initialize)        \
  X(libbfio_file_set_name)          \
  X(libbfio_handle_free)            \
  X(libbfio_pool_append_handle)     \
  X(libbfio_pool_free)              \
  X(libbfio_pool_initialize)

// An image with a backing file leaves out the clusters it has not changed, so reading those needs
// the backing file attached with libqcow_file_set_parent_file.
#define DIRSURVEY_QCOW_FUNCTIONS(X)              \
  X(libqcow_error_backtrace_sprint)              \
  X(libqcow_error_free)                          \
  X(libqcow_file_close)                          \
  X(libqcow_file_free)                           \
  X(libqcow_file_get_encryption_method)          \
  X(libqcow_file_get_media_size)                 \
  X(libqcow_file_get_utf8_backing_filename)      \
  X(libqcow_file_get_utf8_backing_filename_size) \
  X(libqcow_file_initialize)                     \
  X(libqcow_file_open)                           \
  X(libqcow_file_read_buffer_at_offset)          \
  X(libqcow_file_set_parent_file)

// There is no dsk_close here: ReadInChild leaves the drive open and ends with _exit. dsk_lread
// works out the physical sector from the geometry that dsk_getgeom filled in, so that call comes
// first.
#define DIRSURVEY_DSK_FUNCTIONS(X) \
  X(dsk_getgeom)                   \
  X(dsk_lread)                     \
  X(dsk_open)                      \
  X(dsk_reportfunc_set)            \
  X(dsk_strerror)

// inflateInit2 is only a macro in zlib.h. The symbol that can be looked up is inflateInit2_, to
// which the caller must itself pass ZLIB_VERSION and the size of z_stream.
#define DIRSURVEY_INFLATE_FUNCTIONS(X) \
  X(inflate)                           \
  X(inflateEnd)                        \
  X(inflateInit2_)                     \
  X(inflateReset)

/// libarchive's functions: `Archive().archive_read_new()` calls archive_read_new.
DIRSURVEY_LIBRARY_TABLE(ArchiveLibrary, DIRSURVEY_ARCHIVE_FUNCTIONS, "libarchive.so.13",
                        "libarchive13", "reading compressed images, archives and CD-ROM images")
/// zlib's inflate, for gzip streams.
DIRSURVEY_LIBRARY_TABLE(InflateLibrary, DIRSURVEY_INFLATE_FUNCTIONS, "libz.so.1", "zlib1g",
                        "reading gzip streams")
/// libvhdi's functions.
DIRSURVEY_LIBRARY_TABLE(VhdiLibrary, DIRSURVEY_VHDI_FUNCTIONS, "libvhdi.so.1", "libvhdi1",
                        "reading VHD images")
/// libvmdk's functions.
DIRSURVEY_LIBRARY_TABLE(VmdkLibrary, DIRSURVEY_VMDK_FUNCTIONS, "libvmdk.so.1", "libvmdk1",
                        "reading VMDK images")
/// libbfio's functions, for handing libvmdk a file it is not to look up by name.
DIRSURVEY_LIBRARY_TABLE(BfioLibrary, DIRSURVEY_BFIO_FUNCTIONS, "libbfio.so.1", "libbfio1",
                        "reading VMDK images")
/// libqcow's functions.
DIRSURVEY_LIBRARY_TABLE(QcowLibrary, DIRSURVEY_QCOW_FUNCTIONS, "libqcow.so.1", "libqcow1",
                        "reading qcow images")
/// libdsk's functions.
DIRSURVEY_LIBRARY_TABLE(DskLibrary, DIRSURVEY_DSK_FUNCTIONS, "libdsk.so.4", "libdsk4",
                        "reading floppy archives")

inline const ArchiveLibrary& Archive() {
  return LibraryTable<ArchiveLibrary>();
}
// ExpandGzip loads this table before its first use, and the destructor of Inflater relies on that
// too.
inline const InflateLibrary& Inflate() {
  return LibraryTable<InflateLibrary>();
}
inline const VhdiLibrary& Vhdi() {
  return LibraryTable<VhdiLibrary>();
}
inline const VmdkLibrary& Vmdk() {
  return LibraryTable<VmdkLibrary>();
}
// Its handles and pools are passed into libvmdk, so both must work with the same libbfio.
inline const BfioLibrary& Bfio() {
  return LibraryTable<BfioLibrary>();
}
inline const QcowLibrary& Qcow() {
  return LibraryTable<QcowLibrary>();
}
// ReadFloppyImage loads this table before it forks, so the child finds it filled and does no
// loading of its own.
inline const DskLibrary& Dsk() {
  return LibraryTable<DskLibrary>();
}

}  // namespace app
