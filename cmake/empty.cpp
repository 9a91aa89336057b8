// Keeps a layer library buildable while its folder holds no source yet.
