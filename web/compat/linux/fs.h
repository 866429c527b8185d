// What the image reader takes from the Linux headers beyond POSIX: the block-device size
// request and the search for data in a sparse file. The browser edition reads picked files
// only, never devices, and its files have no holes; both calls then fail, as they should.
#pragma once

#define BLKGETSIZE64 0
#ifndef SEEK_DATA
#define SEEK_DATA 3
#endif
