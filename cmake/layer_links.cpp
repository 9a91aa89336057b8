// The program each layer is linked into alone, every object of the layer with it
// (tests/CMakeLists.txt, LayerLinks): it only has to link.
int main() { return 0; }
