// A library with the converter's file name but without its export, as a damaged installation would have.
extern "C" __attribute__((visibility("default"))) int SomethingElse() {
    return 0;
}
