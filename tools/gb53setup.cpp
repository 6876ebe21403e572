// gb53setup: the sysop's tool for the door's files.
int main() {
    return 1;
}
