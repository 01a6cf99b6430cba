// player module
