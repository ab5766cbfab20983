#include <iostream>

int main() {
    std::cout << "kavelo-cli\n";
    return 0;
}
