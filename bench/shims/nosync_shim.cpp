// Preloaded by saves_bench for its comparison: fsync and fdatasync return
// at once, as on a disk that never has to be waited for.
extern "C" int fsync(int) {
    return 0;
}

extern "C" int fdatasync(int) {
    return 0;
}
