// The program around a host library linked whole: nothing of its own, so
// every call the library makes has to be met by what the library links.
int main() { return 0; }
