// Gives sample.cpp something to include: one variable and an empty block.
int u1;
{}
