// A module with a thread-local block small enough that the allocator places
// it 16 bytes into a page: the layout the sanitizer runtime mistakes for an
// old glibc's header.
thread_local char tlsBlock[16];

extern "C" char* TouchTlsBlock()
{
    tlsBlock[0] = 1;
    return tlsBlock;
}
