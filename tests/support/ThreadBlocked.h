#pragma once

// Whether another thread of this process sleeps inside a given system call, as /proc tells.
// A test that must act while a thread is blocked (close a socket under a waiting receive, stop
// a connect that hangs) waits for exactly that with AwaitCondition, instead of sleeping and
// hoping the thread got there.

#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>

namespace qv::test {

// The calling thread's id, for BlockedIn.
inline pid_t ThisThreadId() { return pid_t(::syscall(SYS_gettid)); }

// True while thread Tid sleeps in one of Calls (SYS_poll, SYS_connect, ...).
inline bool BlockedIn(pid_t Tid, std::initializer_list<long> Calls) {
    const std::string task = "/proc/self/task/" + std::to_string(Tid);
    std::ifstream current(task + "/syscall");
    long number = -1;
    if (!(current >> number)) return false;  // "running", or the thread is gone
    bool named = false;
    for (long call : Calls) named = named || call == number;
    if (!named) return false;
    std::ifstream stat(task + "/stat");
    const std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const std::string::size_type name = text.rfind(')');
    return name != std::string::npos && name + 2 < text.size() && text[name + 2] == 'S';
}

// A thread waiting on a socket: in poll, in whichever form the C library calls it, or in the
// receive or send itself.
inline bool BlockedOnSocket(pid_t Tid) {
#ifdef SYS_poll
    return BlockedIn(Tid, {SYS_poll, SYS_ppoll, SYS_recvfrom, SYS_sendto});
#else
    return BlockedIn(Tid, {SYS_ppoll, SYS_recvfrom, SYS_sendto});
#endif
}

}  // namespace qv::test
