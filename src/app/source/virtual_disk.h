// Virtual machine disks as disks: VHD and VHDX (libvhdi), VMDK (libvmdk) and qcow (libqcow),
// each opened read-only, a differencing or child image over the parent it names, found beside it.
#pragma once

#include <memory>
#include <string>

#include "app/source/disk_format.h"
#include "pc/drives/disk.h"

namespace app {

/// Opens the image at `path`, in `format` (kVhd, kVhdx, kVmdk or kQcow), with the parents it
/// needs: each one the file in `folder` that bears the last name of the path its child's header
/// gives (nothing outside that folder is opened). Returns nullptr with a one-line reason: a
/// damaged header, an encrypted or unsupported variant, a missing parent.
std::unique_ptr<pc::Disk> OpenVirtualDisk(DiskFormat format, const std::string& path,
                                          const std::string& folder, std::string* error);

/// The last name of a path that a disk header stores, in the Unix or the Windows way
/// ("C:\VMs\base.vhd" and "../base.vhd" both give "base.vhd"); empty when there is none.
std::string LastName(const std::string& stored_path);

}  // namespace app
