// The memory reserve: a block taken when the program starts and given back
// the first time the host refuses memory, just before std::bad_alloc is
// thrown, so that the way out (the exception itself, the internal-failure
// report, the closing of every file) finds the little memory it needs even
// when the C++ run-time could set none aside for exceptions.
#pragma once

namespace kelpod3 {

// Takes the reserve and puts in the handler that gives it back; false when
// even the reserve is refused (nothing is put in then).
bool takeMemoryReserve();

}  // namespace kelpod3
