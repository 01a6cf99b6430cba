// pages module
