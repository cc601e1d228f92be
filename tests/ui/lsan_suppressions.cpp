// Read by LeakSanitizer in the address-sanitized build: fontconfig keeps the font patterns Qt
// asks for until the process ends, which is by design and not ours to free.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
