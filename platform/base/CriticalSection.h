// A lock that spins a while before it sleeps, for data that threads
// working at once hold only for a moment (the workbook's shared strings):
// there a sleep and a wake-up cost far more than the wait. It is a
// standard lockable, so std::lock_guard takes it.
#pragma once

#include <pthread.h>

namespace velmora {

class TCriticalSection {
 public:
  TCriticalSection()
  {
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_ADAPTIVE_NP);
    pthread_mutex_init(&FMutex, &attributes);
    pthread_mutexattr_destroy(&attributes);
  }
  ~TCriticalSection() { pthread_mutex_destroy(&FMutex); }
  TCriticalSection(const TCriticalSection&) = delete;
  TCriticalSection& operator=(const TCriticalSection&) = delete;

  void lock() { pthread_mutex_lock(&FMutex); }
  bool try_lock() { return pthread_mutex_trylock(&FMutex) == 0; }
  void unlock() { pthread_mutex_unlock(&FMutex); }

 private:
  pthread_mutex_t FMutex;
};

}  // namespace velmora
