// A liborvancrypt.so of another make: it loads, but has no startorvancrypt.

extern "C" __attribute__((visibility("default"))) int orvancrypt_version()
{
    return 1;
}
