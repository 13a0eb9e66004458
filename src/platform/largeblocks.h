#pragma once

#include <cstddef>

// Blocks of this size and more (a large document's text, its copies for undo and searching)
// are asked to be backed by huge pages: the kernel then maps their memory 2 MB at a time
// instead of 4 KB. Pages new to the process cost far more than their copying (each one is
// faulted in and cleared, on a virtual machine often backed anew): a replace-all in a 50 MB
// document spent most of its time there. Every C++ allocation of the program goes through
// this (operator new is the program's own, see allocationbudget.cpp), the editor control's too;
// not under the sanitizers, which keep their own.
constexpr size_t kLargeBlockBytes = size_t(8) << 20;

// Asks for huge pages for the whole pages within bytes at block. Only a hint.
void adviseHugePages(void *block, size_t bytes);
