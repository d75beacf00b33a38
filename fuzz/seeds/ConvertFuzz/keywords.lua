local function f(a) --[==[ end ]] ]==]
  if a and not b then return [[x]] elseif 如果 then t.结束 = "end" end
end
