// Placeholder until the catalogue check lands.
int main() { return 0; }
