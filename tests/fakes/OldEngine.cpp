// A stand-in engine library of another version, for the start-up check.
extern "C" __attribute__((visibility("default"))) const char* KelFileVersion(void) {
    return "2.1.0.0";
}
