// The program of a layer's link check: it does nothing; what matters is
// that every object of the layer links with the layers below it alone.
int main() { return 0; }
