// The expanded-memory page store, built over ordinary memory: 16 KB pages
// under one handle, one of them reached at a time through EmsWindow.
#pragma once
#include <cstdint>

constexpr uint32_t EmsPageBytes = 16384;
constexpr uint16_t EmsMaxPages = 2048;  // 32 MB, the most the store will reserve

extern uint16_t EmsStatus;     // status of the last manager call, 0 success
extern uint16_t EmsHandle;     // handle of the allocation
extern uint16_t EmsFrame;      // segment of the page frame (emulated value)
extern uint16_t EmsPageCount;  // pages requested from EmsOpen
extern uint8_t* EmsWindow;     // the physical page named by the last EmsMapPage
// 1 while the backing store can be provided; a test clears it to play a PC
// without a memory manager.
extern uint8_t EmsAvailable;

bool EmsDetect();
void EmsOpen(uint16_t pages);
void EmsMapPage(uint16_t logicalPage, uint16_t physicalPage);
void EmsRelease();
// Reports a non-zero EmsStatus ("Wystapil blad kod: ...") and ends with 0.
void EmsCheck();

// Frees the backing store and clears the module state (tests, shutdown).
void ResetEms();
