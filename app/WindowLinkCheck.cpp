// Linked, never run: see trelvik_window_link_check in app/CMakeLists.txt.
int main() {
    return 0;
}
